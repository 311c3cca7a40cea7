// TNWDoubleLanes: two doubles in the lanes of one of the compiler's generic vectors (SSE2 on every
// x86-64 processor), the argument of tnw::scalarExp's pair form. Arithmetic on them is lane by lane
// with the plain operators, so each lane's result is bit for bit the scalar one.
//
// Any thread; no state.
#pragma once

namespace tnw
{
/// Two doubles in the lanes of one vector.
using DoublePair = double __attribute__((vector_size(16)));
} // namespace tnw
