// The drawing layer's core, in one include: reference counting, geometry, paths, paints, canvases,
// surfaces and the GPU back end's surfaces.
#pragma once

#include "GrDirectContext.h"
#include "SkCanvas.h"
#include "SkGeometry.h"
#include "SkPaint.h"
#include "SkPath.h"
#include "SkRefCnt.h"
#include "SkSurface.h"
#include "SkTypes.h"
