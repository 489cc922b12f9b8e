#pragma once
// The gameplay screen lives with the other screens; gameplay code includes it by this name.
#include "ui/screens/UIGameplay.h"
