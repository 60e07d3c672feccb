// Figures over a column of numbers: count, mean, standard deviation, least
// and greatest, and the bins of a histogram.
#pragma once

#include <QList>

#include <optional>

namespace quillet {

struct ColumnStatistics {
    qsizetype count = 0;
    double mean = 0;
    // The sample standard deviation (divisor count - 1), as a spreadsheet's
    // STDEV gives it; none for fewer than two values, where it is undefined.
    std::optional<double> standardDeviation;
    double minimum = 0;
    double maximum = 0;
};

// Accumulates values one at a time: the mean from a compensated sum (so that
// the mean of values whose exact mean is 2.815 is the number nearest 2.815),
// the deviation by Welford's method (one pass, and no loss of precision when
// the values are large and close together).
class StatisticsAccumulator {
public:
    void add(double value);
    ColumnStatistics result() const;

private:
    qsizetype n = 0;
    double mean = 0;
    double m2 = 0;
    double sum = 0;
    double compensation = 0;
    double low = 0;
    double high = 0;
};

ColumnStatistics ComputeStatistics(const QList<double>& values);

// A histogram of whole-number scores: bins of equal whole width, the first
// starting at `first`. Bin i holds the values v with
// first + i * width <= v < first + (i + 1) * width.
struct Histogram {
    double first = 0;
    double width = 1;
    QList<qsizetype> counts;

    double binLow(qsizetype i) const { return first + double(i) * width; }
    double binHigh(qsizetype i) const { return first + double(i + 1) * width; }
    qsizetype largestCount() const;
};

// Bins covering every value and the interval [extraLow, extraHigh] when
// given (the test's score ranges, so that they show even where no one
// scored). Scores are whole numbers, so widths are whole: one bin per score
// when that makes at most maxBins bins, otherwise the smallest whole width
// that does. Values that are not whole fall into the bin that holds them.
Histogram ComputeHistogram(const QList<double>& values, int maxBins = 40,
                           std::optional<double> extraLow = std::nullopt,
                           std::optional<double> extraHigh = std::nullopt);

} // namespace quillet
