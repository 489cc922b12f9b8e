#pragma once
// A headless test world per test, with a private settings store, the network pinned reachable,
// the pools emptied and the game's component types registered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/ComponentTypes.h"
#include "core/GeneralVariables.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "resources/SimplePool.h"
#include "support/game_test.h"

/// Pool tests need nothing beyond the common game test set-up.
using PoolFixture = lc_test::GameTest;
