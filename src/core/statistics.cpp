/*
 * Computes the count, mean, standard deviation and extremes of a column, and sorts values into
 * bins of equal width. The accumulator takes one value at a time and keeps running figures instead
 * of the values; result reads them without changing them.
 */
#include "core/statistics.h"

#include <algorithm>
#include <cmath>

namespace quillet {

void StatisticsAccumulator::add(double value) {
    ++n;
    if (n == 1) {
        low = high = value;
    } else {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Neumaier's summation: the low-order bits lost by each addition are kept.
    const double t = sum + value;
    // The lost part is recovered from the larger operand, before sum is replaced: adding 1 to 1e16
    // leaves the sum at 1e16, and the 1 goes into compensation.
    compensation += std::fabs(sum) >= std::fabs(value) ? (sum - t) + value : (value - t) + sum;
    sum = t;
    // Welford's method: delta uses the old mean, the second factor the new one. For 2 and then 4,
    // the mean goes from 2 to 3 and m2 grows by 2 * 1.
    const double delta = value - mean;
    mean += delta / double(n);
    m2 += delta * (value - mean);
}

ColumnStatistics StatisticsAccumulator::result() const {
    ColumnStatistics s;
    s.count = n;
    if (n == 0) {
        return s;
    }
    const double total = sum + compensation;
    // A sum that overflows leaves the running mean, which does not.
    s.mean = std::isfinite(total) ? total / double(n) : mean;
    // The divisor n - 1 gives the sample deviation, which needs two values.
    if (n > 1) {
        s.standardDeviation = std::sqrt(std::max(0.0, m2 / double(n - 1)));
    }
    s.minimum = low;
    s.maximum = high;
    return s;
}

ColumnStatistics ComputeStatistics(const QList<double>& values) {
    StatisticsAccumulator accumulator;
    for (double v : values) {
        accumulator.add(v);
    }
    return accumulator.result();
}

qsizetype Histogram::largestCount() const {
    qsizetype largest = 0;
    for (qsizetype c : counts) {
        largest = std::max(largest, c);
    }
    return largest;
}

Histogram ComputeHistogram(const QList<double>& values, int maxBins, std::optional<double> extraLow,
                           std::optional<double> extraHigh) {
    Histogram h;
    maxBins = std::max(1, maxBins);
    bool any = false;
    double low = 0;
    double high = 0;
    auto widen = [&](double v) {
        if (!std::isfinite(v)) {
            return;
        }
        if (!any) {
            low = high = v;
            any = true;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    for (double v : values) {
        widen(v);
    }
    // The extra bounds stretch the range but are not counted in a bin.
    if (extraLow) {
        widen(*extraLow);
    }
    if (extraHigh) {
        widen(*extraHigh);
    }
    if (!any) {
        return h;
    }
    const double first = std::floor(low);
    const double last = std::floor(high); // the bin of the greatest value starts here or before
    const double span = last - first + 1; // whole scores from first to last
    // Scores from 0 to 24 in at most 10 bins: the span is 25, the width 3, and 9 bins result.
    double width = std::ceil(span / double(maxBins));
    width = std::max(1.0, width);
    const auto bins = static_cast<qsizetype>(std::floor((last - first) / width)) + 1;
    h.first = first;
    h.width = width;
    h.counts.fill(0, bins);
    for (double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        auto i = static_cast<qsizetype>(std::floor((v - first) / width));
        i = std::clamp<qsizetype>(i, 0, bins - 1);
        ++h.counts[i];
    }
    return h;
}

} // namespace quillet
