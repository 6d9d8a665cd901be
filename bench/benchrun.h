#pragma once

#include "resulttable.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QTextStream;

// The whole bench: the databases, each figure measured against its floor in the same run,
// and the table.
class BenchRun final
{
public:
    struct Options
    {
        bool quick = false;
        int repetitions = 41;        // per figure; an odd count has a true median
        int startRepetitions = 21;   // start-ups cost more each
        qint64 largeCards = 1500000; // cards in the large-data table
        int employees = 500;
        QString program; // the clocklog executable
        QString xlsFile; // the spreadsheet template
        bool memory = true;
        QStringList only; // step names to run; empty for all
    };

    BenchRun(const Options &options, QTextStream &log);

    // Measures every figure; false when one could not be measured at all.
    bool run();
    const ResultTable &table() const { return m_table; }
    QString heading() const;

private:
    void cardFigures();
    void textExportFigure();
    void spreadsheetFigure();
    void startUpFigure();
    void largeDataFigures();
    void memoryFigure();

    QString folder(const QString &name) const;
    void note(const QString &text);

    Options m_options;
    QTextStream &m_log;
    QTemporaryDir m_dir;
    ResultTable m_table;
};
