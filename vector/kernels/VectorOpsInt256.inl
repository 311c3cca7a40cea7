// 256-bit AVX2 integer helpers (32-bit lanes, wrapping). Included inside a class namespace.

struct I256
{
    using T = int;
    using R = __m256i;
    static constexpr unsigned W = 8;
    static constexpr unsigned A = 32;

    static R load(T const* p, AlignedPath) { return _mm256_load_si256(reinterpret_cast<__m256i const*>(p)); }
    static R load(T const* p, UnalignedPath) { return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p)); }
    static void store(T* p, R v, AlignedPath) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static void store(T* p, R v, UnalignedPath) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R set1(T x) { return _mm256_set1_epi32(x); }
    static R add(R a, R b) { return _mm256_add_epi32(a, b); }
    static R sub(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R mul(R a, R b) { return _mm256_mullo_epi32(a, b); }
};
