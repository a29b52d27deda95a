// Why the engine gave no image, in words.
#ifndef ZEM_CLI_ROTATION_FAILURE_H
#define ZEM_CLI_ROTATION_FAILURE_H

#include <FreeImage.h>

#include <string>

#include "zem_rotate.h"

// What `status`, the engine's answer for turning `image` (ZEM_PlanTurn,
// ZEM_RotateWindowStatus), means for the user: its type or depth, its
// size, its palette, the crop, or memory; `plan` is the turn's plan, whose
// bytes (0 when not known) the memory sentence gives.
std::string RotationFailure(ZEM_Status status, FIBITMAP* image, const ZEM_TurnPlan& plan);

#endif
