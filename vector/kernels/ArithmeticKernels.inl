// Arithmetic kernel templates, written against the class description `Class` of the
// including namespace (vector types Vf, Vd, VfN, VdN, Vi; scalar operations S).

/// x[i] = v; the bits of v are stored unchanged. Nothing is read from x.
template <typename V>
inline void fill(typename V::T* x, typename V::T v, unsigned n)
{
    auto const vv = V::set1(v);
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(x + i, vv, path); }, [&](unsigned i) { x[i] = v; }, x);
}

/// x[i] = +0 (all bits zero).
template <typename V>
inline void clear(typename V::T* x, unsigned n)
{
    auto const z = V::zero();
    kernelForm<V::W, V::A>(
        n, [&](unsigned i, auto path) { V::store(x + i, z, path); }, [&](unsigned i) { x[i] = 0; }, x);
}
