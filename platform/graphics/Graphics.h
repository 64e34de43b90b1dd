// Graphics: colours, cursors, fonts, pens, brushes, canvases and raster pictures, and their
// published properties for streaming. The drawing itself is the Qt back end's.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/graphics/GraphicsObjects.h"
