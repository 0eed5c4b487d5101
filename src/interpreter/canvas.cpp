#include "interpreter/canvas.h"
namespace kovrel { Canvas::~Canvas() = default; }
