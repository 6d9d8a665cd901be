#pragma once

#include "resulttable.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

class BenchDatabase;
class QTextStream;
class Samples;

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
        int realEmployees = 300;      // the realistic data set
        int years = 10;               // of cards in it
        QString ctl;                  // the clocklogctl executable
        bool measuredIndices = false; // the realistic data set's indices measured after the fill
        QString program;              // the clocklog executable
        QString xlsFile;              // the spreadsheet template
        bool memory = true;
        QStringList only; // step names to run; empty for all
    };

    BenchRun(const Options &options, QTextStream &log);

    // Measures every figure; false when one could not be measured at all.
    bool run();
    const ResultTable &table() const { return m_table; }
    QString heading() const;

private:
    // Where the work is measured: the embedded engine, or a server behind a slow line.
    struct Site
    {
        QString prefix; // put before each figure's name
        std::function<std::unique_ptr<BenchDatabase>(const QString &name)> database;
        // Round trips so far; empty where nothing goes over a network.
        std::function<qint64()> roundTrips;
        bool network() const { return bool(roundTrips); }
    };

    void cardFigures(const Site &site);
    void textExportFigure(const Site &site);
    void spreadsheetFigure();
    void startUpFigure(const Site &site);
    void largeDataFigures();
    void realDataFigures();
    void memoryFigure();
    // The same figures at a server behind a relay holding each direction oneWay, and
    // clocklogctl's commands there as whole processes.
    void networkFigures(std::chrono::milliseconds oneWay);
    void networkProcessFigures(const Site &site, const BenchDatabase &database);
    // The realistic data set of one month (last month complete, today's period filled).
    void fillRealMonth(const BenchDatabase &database) const;
    // The card window's opening of a filled sheet on that data set.
    void windowFigure(const Site &site, const BenchDatabase &database);

    Site embedded() const;
    QString folder(const QString &name) const;
    void note(const QString &text);
    // A ratio figure of program against floor at the site, with round trips over a network.
    void addRatio(const Site &site, const QString &name, const QString &workload, const Samples &program,
                  const Samples &floor, double target, const QString &floorName);

    Options m_options;
    QTextStream &m_log;
    QTemporaryDir m_dir;
    ResultTable m_table;
};
