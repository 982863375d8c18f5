#pragma once
// The INR chart's points as data: local and outside results placed by chart
// date, duplicates of one day joined, and the marks each point shows.
#include <QHash>
#include <QString>
#include <QVector>

// One INR chart point as received, so joined duplicates and ">"/"<" prefixes
// survive into the point marks.
struct tSeriesValues {
    int SeriesIndex = 0;
    QString SeriesValue;
    QString SeriesDTH;
    QString SeriesFloat;
};

struct TInrPoint {
    double X = 0; // chart date as a day serial
    double Y = 0;
    QString Label; // the result's date text
};

class TInrSeries {
public:
    // Values is the program's point list (the main window's SeriesValues).
    explicit TInrSeries(QVector<tSeriesValues>& values) : FValues(values) {}

    // The numeric text of a result: between the first ">" and the next (or the
    // end), then the same for "<".
    static QString NumericInrText(const QString& valueText);

    // Adds one result. False when nothing was added (not a number, a negative
    // local value, an unreadable chart date, or a duplicate of the same day and
    // value, whose text is then joined to the first one's).
    bool AddInrPoint(const QString& valueText, const QString& chartDateText, const QString& dateText,
                     bool isOutside);
    // Empties the point list and the points; the axis maximum returns to 7.
    void Clear();

    const QVector<TInrPoint>& Points() const { return FPoints; }
    double AxisMaximum() const { return FAxisMax; }
    // The mark of point i: the first point-list entry at that index, else the Y value.
    QString MarkText(int index) const;

private:
    void Reindex();

    QVector<tSeriesValues>& FValues;
    QVector<TInrPoint> FPoints;
    // (chart date, numeric text) -> position in FValues of its first entry.
    QHash<QString, int> FByDay;
    // Point index -> position in FValues of the first entry at that index.
    mutable QVector<int> FMarkOf;
    mutable bool FMarksValid = false;
    qsizetype FIndexed = 0;
    double FAxisMax = 7;
};
