/*
 * Runs power-of-two FFTs through the platform library and sets the scaling of their results.
 * Constructing a transform builds one FFTData, which checks the length, makes the setup and
 * allocates the work arrays; each execute then recovers that state with stateOf and passes its
 * setup to a platform call. The factor 1/N reaches complex results in a second pass through scale,
 * but real results through the last argument of the platform call. Scaled complex transforms
 * therefore need vTNW_activeSIMD to be set before they run.
 */
#include "vector/vTNW_FFT.h"

#include "vector/TNWDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vTNW_FFT
{
namespace P = tnw::platform;

// Copies the highest set bit of n - 1 into every lower bit, which leaves a run of ones, then adds
// 1. For n = 5, m goes 100b, 110b, 111b and the result is 8.
unsigned int nextPowerOfTwo(unsigned int n)
{
    // Starting from n - 1 lets a power of two map to itself: 8 gives 7, already all ones, and then
    // 8 again. For n = 0 the subtraction wraps to all ones and the final + 1 wraps back to 0.
    unsigned int m = n - 1u;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1u;
}

int log2Length(unsigned int n)
{
    // log2(0) has no value; a length of 0 is given log2N = 0.
    if (n == 0)
        return 0;
    // A double holds every 32-bit integer exactly, so only the cast loses anything: 8 gives 3,
    // while 1000, at about 9.97, gives 9. Such lengths do arrive, because the constructor calls
    // this before it checks n.
    return static_cast<int>(std::log2(static_cast<double>(n)));
}

namespace
{
// Work arrays are aligned for the FFT's vector code (64 bytes covers every instruction set).
template <typename T>
T* allocateWork(unsigned long n)
{
    if (n == 0)
        return nullptr;
    void* p = nullptr;
    // posix_memalign reports failure by its return value, so it is turned into an exception that
    // the constructor's catch block can act on. The memory is not initialised and must be released
    // with std::free, not delete.
    if (posix_memalign(&p, 64, n * sizeof(T)) != 0)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

template <typename T>
void scale(T* p, T f, unsigned int n)
{
    vTNW_activeSIMD->vsMul(p, f, p, n);
}

template <typename T>
P::SplitComplex<T> pair(T const* re, T const* im)
{
    // The platform type holds mutable pointers, so const is cast away even for inputs. The result
    // is only a view: it owns nothing.
    return {const_cast<T*>(re), const_cast<T*>(im)};
}

template <DataType D, typename T>
FFTData<D, T>& stateOf(FFTDataBase<T>* data)
{
    // An unchecked downcast: D must be the one the object was created with. FFTTransform ensures
    // this by creating FFTData<D, T> itself, and each caller here names the D of its own base
    // class.
    return *static_cast<FFTData<D, T>*>(data);
}

template <typename T>
void complexTransform(FFTDataBase<T>* base, T const* inRe, T const* inIm, T* outRe, T* outIm, P::FFTDirection direction)
{
    auto& d = stateOf<Complex>(base);
    if (d.setup == nullptr)
        return; // length 0
    auto const in = pair(inRe, inIm);
    auto const out = pair<T>(outRe, outIm);
    P::fftComplex(*d.setup, &in, &out, direction);
}
} // namespace

template <typename T>
FFTDataBase<T>::~FFTDataBase() = default;

template <DataType D, typename T>
FFTData<D, T>::FFTData(unsigned int n)
{
    this->log2N = log2Length(n);
    this->N = nextPowerOfTwo(n);
    // A length of 6 rounds to 8 and is refused; one above 2^31 rounds to 0 and is refused as well.
    // 0 rounds to 0 and passes. Nothing is allocated yet, so this throw can stay outside the try
    // block.
    if (this->N != n)
        throw std::runtime_error("vTNW_FFT: FFT length is not a power of two");
    try
    {
        if (n != 0)
        {
            init(static_cast<unsigned int>(this->log2N));
            // 1024 gives 4096 values; from 16384 upwards the length stays at 65536. For n = 0 it
            // keeps its initial 0, and temp stays null.
            tempLength = 4ul * std::min(n, 16384u);
        }
        temp.realp = allocateWork<T>(tempLength);
        temp.imagp = allocateWork<T>(tempLength);
        // Clearing the low bit matters only for length 1: 0 and 1 both give 2 values, and 8 gives
        // 10. Unlike temp, split is therefore allocated even for length 0.
        unsigned long const splitLength = static_cast<unsigned long>(n & ~1u) + 2;
        split.realp = allocateWork<T>(splitLength);
        split.imagp = allocateWork<T>(splitLength);
    }
    catch (...)
    {
        // A constructor that throws never reaches its own destructor, so the members are released
        // here. They start as null, which free and delete accept, so this works wherever the
        // failure happened.
        std::free(split.imagp);
        std::free(split.realp);
        std::free(temp.imagp);
        std::free(temp.realp);
        delete setup;
        throw;
    }
}

template <DataType D, typename T>
FFTData<D, T>::~FFTData()
{
    std::free(split.imagp);
    std::free(split.realp);
    std::free(temp.imagp);
    std::free(temp.realp);
    delete setup;
}

template <DataType D, typename T>
void FFTData<D, T>::init(unsigned int log2n)
{
    // Built before the old setup is deleted, so that a throw leaves setup pointing at a live
    // object. N, log2N and the work arrays are not changed.
    auto* fresh = new P::FFTSetup<T>(log2n);
    delete setup;
    setup = fresh;
}

template <typename T>
void Fwd_RtoC_execute(FFTData<Real, T>* d, T const* in, T* re, T* im)
{
    // This also guards the dereference below, since setup is null for N = 0.
    if (d->N < 2)
        return;
    P::fftRealToPacked(*d->setup, in, re, im);
}

template <typename T>
void Inv_CtoR_execute(FFTData<Real, T>* d, T const* re, T const* im, T* out)
{
    if (d->N < 2)
        return;
    P::fftPackedToReal(*d->setup, re, im, out);
}

// ---- Shared by the four transforms ----

template <DataType D, typename T, bool Forward>
FFTTransform<D, T, Forward>::FFTTransform(unsigned int N) : data(new FFTData<D, T>(N))
{
}

template <DataType D, typename T, bool Forward>
FFTTransform<D, T, Forward>::~FFTTransform()
{
    // The pointer has the base type, so the virtual destructor is what reaches ~FFTData and frees
    // the arrays. Copying is deleted, which keeps this object the single owner.
    delete data;
}

template <DataType D, typename T, bool Forward>
T FFTTransform<D, T, Forward>::getScale(Scaling s) const
{
    // For any one convention, the forward and inverse factors multiply to 1/N. With N = 8,
    // ScaleForward gives 0.125 forward and 1 inverse. The execute methods do not consult this;
    // their scaling is fixed.
    T const perPoint = T(1) / static_cast<T>(data->N);
    if (Forward)
        return s == ScaleInverse ? T(1) : perPoint;
    return s == ScaleInverse ? perPoint : T(1);
}

// ---- Fwd_RtoC ----

template <typename T>
void Fwd_RtoC<T>::execute(T const* in, T* re, T* im)
{
    Fwd_RtoC_execute(&stateOf<Real>(this->data), in, re, im);
}

template <typename T>
void Fwd_RtoC<T>::executeRaw(T const* in, T* re, T* im)
{
    Fwd_RtoC_execute(&stateOf<Real>(this->data), in, re, im);
}

template <typename T>
void Fwd_RtoC<T>::executeTrue(T const* in, T* re, T* im)
{
    auto& d = stateOf<Real>(this->data);
    if (d.N < 2)
        return;
    // 1/N is a power of two: applied while unpacking it gives exactly what a separate pass would.
    P::fftRealToPacked(*d.setup, in, re, im, T(1) / static_cast<T>(d.N));
}

template <typename T>
void Fwd_RtoC<T>::execute(T const* in)
{
    auto& d = stateOf<Real>(this->data);
    if (d.N < 2)
        return;
    unsigned int const h = d.N / 2;
    // The result stays in split, where getData() gives access to it, until the next call
    // overwrites it. For N = 8 each array then holds 4 values.
    P::fftRealToPacked(*d.setup, in, d.split.realp, d.split.imagp);
    // The platform's packed form of real this->data carries twice the spectrum.
    T const two = 2;
    P::mulScalar(d.split.realp, 1, &two, d.split.realp, 1, h);
    P::mulScalar(d.split.imagp, 1, &two, d.split.imagp, 1, h);
}

// ---- Fwd_CtoC ----

template <typename T>
void Fwd_CtoC<T>::execute(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Forward);
}

template <typename T>
void Fwd_CtoC<T>::executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Forward);
}

template <typename T>
void Fwd_CtoC<T>::executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Forward);
    // For N = 0 this is infinite, but the two passes then cover no elements.
    T const f = T(1) / static_cast<T>(this->data->N);
    scale(outRe, f, this->data->N);
    scale(outIm, f, this->data->N);
}

// ---- Inv_CtoC ----

template <typename T>
void Inv_CtoC<T>::execute(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Inverse);
    T const f = T(1) / static_cast<T>(this->data->N);
    scale(outRe, f, this->data->N);
    scale(outIm, f, this->data->N);
}

template <typename T>
void Inv_CtoC<T>::executeRaw(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Inverse);
}

template <typename T>
void Inv_CtoC<T>::executeTrue(T const* inRe, T const* inIm, T* outRe, T* outIm)
{
    complexTransform(this->data, inRe, inIm, outRe, outIm, P::FFTDirection::Inverse);
    scale(outRe, T(1), this->data->N);
    scale(outIm, T(1), this->data->N);
}

// ---- Inv_CtoR ----

template <typename T>
void Inv_CtoR<T>::execute(T const* re, T const* im, T* out)
{
    auto& d = stateOf<Real>(this->data);
    if (d.N < 2)
        return;
    // 1/N is a power of two: scaling the spectrum scales every step of the transform exactly, so
    // this equals multiplying the result by 1/N, without a further pass over it.
    P::fftPackedToReal(*d.setup, re, im, out, T(1) / static_cast<T>(d.N));
}

template <typename T>
void Inv_CtoR<T>::executeRaw(T const* re, T const* im, T* out)
{
    Inv_CtoR_execute(&stateOf<Real>(this->data), re, im, out);
}

template <typename T>
void Inv_CtoR<T>::executeTrue(T const* re, T const* im, T* out)
{
    // The true inverse carries a factor of 1: the raw result.
    Inv_CtoR_execute(&stateOf<Real>(this->data), re, im, out);
}

// The member definitions live in this source file, so each type has to be instantiated here to
// match the extern declarations in the header. A further sample type needs entries in both lists.
template class FFTDataBase<float>;
template class FFTDataBase<double>;
template class FFTData<Real, float>;
template class FFTData<Real, double>;
template class FFTData<Complex, float>;
template class FFTData<Complex, double>;
template class FFTTransform<Real, float, true>;
template class FFTTransform<Real, double, true>;
template class FFTTransform<Complex, float, true>;
template class FFTTransform<Complex, double, true>;
template class FFTTransform<Real, float, false>;
template class FFTTransform<Real, double, false>;
template class FFTTransform<Complex, float, false>;
template class FFTTransform<Complex, double, false>;
template class Fwd_RtoC<float>;
template class Fwd_RtoC<double>;
template class Fwd_CtoC<float>;
template class Fwd_CtoC<double>;
template class Inv_CtoC<float>;
template class Inv_CtoC<double>;
template class Inv_CtoR<float>;
template class Inv_CtoR<double>;
template void Fwd_RtoC_execute<float>(FFTData<Real, float>*, float const*, float*, float*);
template void Fwd_RtoC_execute<double>(FFTData<Real, double>*, double const*, double*, double*);
template void Inv_CtoR_execute<float>(FFTData<Real, float>*, float const*, float const*, float*);
template void Inv_CtoR_execute<double>(FFTData<Real, double>*, double const*, double const*, double*);
} // namespace vTNW_FFT
