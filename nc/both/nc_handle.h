// The model's handle as the core passes it around: a pointer to a model
// record whose first 32-bit word is its kind. The core never looks inside.
#pragma once

typedef void *NI_Handle;
