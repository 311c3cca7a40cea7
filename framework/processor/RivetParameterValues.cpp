/*
 * Looks up a parameter's coarse stops and hands them to the four-argument quantiseNormalised.
 */
#include "framework/processor/RivetParameterValues.h"

#include "product/data/RivetParameterDescription.h"

float quantiseNormalised(int index, int granularity, float n)
{
    return quantiseNormalised(index, granularity, n, parameterDescriptions().at(index).snapValues);
}
