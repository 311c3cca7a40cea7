// FMA3 forms of the 256-bit helpers: identical to F256/D256 except that the multiply-add family
// is one fused instruction, rounded once. Included inside a class namespace after VectorOps256.inl.

struct F256F : F256
{
    static constexpr bool fused = true;
    static R mulAdd(R a, R b, R c) { return _mm256_fmadd_ps(a, b, c); }
    static R mulSub(R a, R b, R c) { return _mm256_fmsub_ps(a, b, c); }
    static R negMulAdd(R a, R b, R c) { return _mm256_fnmadd_ps(a, b, c); }
};

struct D256F : D256
{
    static constexpr bool fused = true;
    static R mulAdd(R a, R b, R c) { return _mm256_fmadd_pd(a, b, c); }
    static R mulSub(R a, R b, R c) { return _mm256_fmsub_pd(a, b, c); }
    static R negMulAdd(R a, R b, R c) { return _mm256_fnmadd_pd(a, b, c); }
};
