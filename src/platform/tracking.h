#pragma once
// The tracking-authorisation service (iOS). Elsewhere it is not available and answers
// NotDetermined without asking anyone.
#include <functional>

namespace platform::tracking {

enum class AuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

/// True on a platform that has the service.
bool IsAvailable();
/// The current status.
AuthorizationStatus Status();
/// Asks the player; `done` runs on the main thread with the answer.
void RequestAuthorization(std::function<void(AuthorizationStatus)> done);

}  // namespace platform::tracking
