// The drawing layer's core, in one include: reference counting, geometry, paths, paints, canvases,
// surfaces and the GPU back end's surfaces.
#pragma once

#include "platform/skia/core/GrDirectContext.h"
#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkGeometry.h"
#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkPath.h"
#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/core/SkSurface.h"
#include "platform/skia/core/SkTypes.h"
