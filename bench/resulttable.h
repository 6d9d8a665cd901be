#pragma once

#include "figure.h"

#include <QList>

class QTextStream;

// The bench's one table: figure, workload, measured value, target, met or missed; the
// medians behind each ratio below it; and the count of targets met as the last line.
class ResultTable final
{
public:
    void add(const Figure &figure) { m_figures << figure; }
    void print(QTextStream &out, const QString &heading) const;
    int metCount() const;
    // Figures with a target; informational ones are not counted.
    int count() const;

private:
    QList<Figure> m_figures;
};
