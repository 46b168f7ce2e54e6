#include "Runtime/Dynamics/CharacterController.h"

void CharacterController::CreateControllerManager() {}

void CharacterController::UpdateControllerManager() {}

void CharacterController::CleanupControllerManager() {}
