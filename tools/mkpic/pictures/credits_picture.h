// Picture 2: the credits, which double as a how-to-play card; menu palette.
#pragma once

#include "draw/canvas.h"

namespace mkpic {

Canvas DrawCreditsPicture();

}  // namespace mkpic
