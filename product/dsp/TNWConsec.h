// Running statistics over a sliding window of consecutive samples. TNWConsecMax gives the peak of
// the compressor's detector over its look-ahead window in whole-vector passes whose number grows
// with the logarithm of the window (maxima over doubling spans).
//
// Threads: built with its owner; process on one thread at a time (the audio thread), allocating
// nothing.
#pragma once

#include "vector/TNWArray.h"

template <typename T>
class TNWConsec
{
public:
    virtual ~TNWConsec() = default;
    TNWConsec(TNWConsec const&) = delete;
    TNWConsec& operator=(TNWConsec const&) = delete;

    /// Reads window + n - 1 samples of input and writes n results into `output`.
    virtual void process(T const* input, unsigned window, unsigned n) = 0;

    /// maxBlock values, zeroed at construction: the result of the last process.
    TNWArray<T> output;

protected:
    explicit TNWConsec(unsigned maxBlock) : output(maxBlock, true) {}
};

template <typename T>
class TNWConsecMax : public TNWConsec<T>
{
public:
    /// Blocks of up to maxBlock results over windows of up to maxLookAhead + 1 samples.
    TNWConsecMax(unsigned maxBlock, unsigned maxLookAhead);

    /// output[i] = the largest of input[i] .. input[i + window - 1], i < n. Requires
    /// 1 <= n <= maxBlock and 1 <= window <= maxLookAhead + 1. Window 1 copies the input.
    void process(T const* input, unsigned window, unsigned n) override;

private:
    unsigned maxBlock;
    unsigned maxLookAhead;
    TNWArray<T> evenPasses; // the passes' results, alternately
    TNWArray<T> oddPasses;
};

extern template class TNWConsecMax<double>;
