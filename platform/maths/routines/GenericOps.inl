// The Generic class: no vector paths. The names below only let the shared routines compile; the
// vector branches that use them are discarded in this class.
constexpr unsigned vectorBytes = 0;

template <typename T>
constexpr unsigned lanes = 1;
template <typename T>
using Vec = T;

template <typename T>
inline T load(T const* p)
{
    return *p;
}
template <typename T>
inline void store(T* p, T v)
{
    *p = v;
}
inline unsigned laneBits(bool m) { return m ? 1u : 0u; }
template <typename E, unsigned L>
struct VecN
{
    using type = E;
};
