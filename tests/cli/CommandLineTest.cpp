#include "charts/TemperatureCorrection.h"
#include "reports/ChartPicture.h"
#include "reports/DocxReader.h"
#include "revisions/RevisionStore.h"
#include "store/AuditLog.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/TriggerTables.h"
#include "support/FaultConditions.h"
#include "support/PrivateServer.h"
#include "support/ServerDatabase.h"
#include "support/XlsxReader.h"
#include "triggers/TriggerEvents.h"
#include "triggers/TriggerLevels.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kSensor = QStringLiteral("120541001"); // three nodes
// Trigger levels (mm) within the displacements of the sensor's two readings.
constexpr double kReportAmber = 1.0;
constexpr double kReportRed = 2.0;

// Logger lines of the sensor, one an hour from midnight of 2026/12/01.
QByteArray hourlyLoggerLines(int hours) {
    QByteArray lines;
    for (int h = 0; h < hours; ++h) {
        lines += QStringLiteral("2026/12/01 %1:00:00,7,41,001,20.04,1.111,2.225,-3.456\r\n")
                     .arg(h, 2, 10, QChar('0'))
                     .toUtf8();
    }
    return lines;
}

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// A home folder of its own with the data folder and its database in it, and the program run
// on it as a process, without a display.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        data_ = home_.filePath("Documents/Ombrevault/Quorvelle");
        ASSERT_TRUE(QDir().mkpath(data_));
        createDatabaseFile(dbPath());
        Connection c;
        c.open(dbPath());
        addRegister(c, "Checked");
        // The audit trail every run adds to a register without one, so that a run that
        // changes nothing leaves the file as it was.
        installAudit(c, QStringLiteral("setup"));
    }

    // The three-node sensor with two readings.
    static void addRegister(Connection& c, const QString& notes) {
        c.execute("INSERT INTO Sensors (InstrumentID, SensorType, DateID, TypeID, SensorNo, "
                  "Family, Model, InstallDate, Destroyed, HeadLocation, LengthofCable, Recess, "
                  "kval, NodeLocation1, NodeLocation2, NodeLocation3, Level, Notes) VALUES "
                  "(?, '41', '1205', '41', '001', 'k1VARLO', 'EX', '2026/01/05', 'No', 1, 7, "
                  "0.25, 50, 1, 3, 6, '1040 L', ?)",
                  {kSensor, notes});
        createReadingsTable(c, kSensor);
        reading(c, "2026-11-02 08:00:00", {"10", "11", "12"});
        reading(c, "2026-11-20 08:00:00", {"12.5", "14", "16.25"});
    }

    static void reading(Connection& c, const QString& fullDate, const QStringList& channels) {
        const QString date = fullDate.left(10).replace('-', '/');
        c.execute(QStringLiteral("INSERT INTO %1 (DateTimeKey, FullDate, ReadingDate, "
                                 "ReadingTime, ChannelT, Channel1, Channel2, Channel3, "
                                 "Plottemporal, PlotSpatial) VALUES (?, ?, ?, ?, '21.5', ?, ?, ?, "
                                 "1, 1)")
                      .arg(quoteName(kSensor)),
                  {kSensor + " " + date + " " + fullDate.mid(11), fullDate, date, fullDate.mid(11),
                   channels[0], channels[1], channels[2]});
    }

    QString dbPath() const { return data_ + "/QuorvelleVARLO_MM.mdb"; }
    QString file(const QString& name) const { return home_.filePath(name); }

    // Standard input holds input, and ends after it; extra is added to the environment.
    ProgramRun run(const QStringList& arguments, const QByteArray& input = {},
                   const QProcessEnvironment& extra = {}) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVELLE_PROGRAM), arguments);
        process.write(input);
        process.closeWriteChannel();
        ProgramRun result;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    void setLevels(double amber, double red) const { setLevels(dbPath(), amber, red); }
    static void setLevels(const QString& location, double amber, double red) {
        Connection c;
        c.open(location);
        createTriggerTables(c);
        TriggerLevels levels;
        levels.amberDisp = amber;
        levels.redDisp = red;
        writeTriggerLevels(c, kSensor, levels);
    }

    int readingCount() const { return readingCount(dbPath()); }
    static int readingCount(const QString& location) {
        Connection c;
        c.open(location);
        return c.scalar("SELECT COUNT(*) FROM " + quoteName(kSensor)).toInt();
    }

    static int eventCount(const QString& location) {
        Connection c;
        c.open(location);
        return c.scalar("SELECT COUNT(*) FROM TriggerEvents").toInt();
    }

    // An import over the red level while another user holds the event log stores nothing and
    // says why; once the log is free, the rerun stores the reading and its event.
    void importWhileTheEventLogIsHeld(const QString& location, const QStringList& database) {
        setLevels(location, 10, 20);
        const QString logger =
            writeFile(kSensor + ".txt", "2026/12/01 08:00:00,7,41,001,20.04,12.5,14,45\r\n");
        const QStringList import = database + QStringList{"import", "--sensor", kSensor, logger};
        auto holder = std::make_unique<EventLogHolder>(location);
        const ProgramRun held = run(import);
        holder.reset();
        EXPECT_EQ(held.exitCode, 1);
        EXPECT_TRUE(held.out.isEmpty()) << held.out.toStdString();
        EXPECT_TRUE(held.err.contains("The readings could not be stored ("))
            << held.err.toStdString();
        EXPECT_TRUE(held.err.contains("Nothing was appended to " + kSensor + "."));
        EXPECT_FALSE(held.err.contains("reached RED"));
        EXPECT_EQ(readingCount(location), 2);
        EXPECT_EQ(eventCount(location), 0);

        const ProgramRun rerun = run(import);
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
        EXPECT_TRUE(rerun.out.contains("1 chosen, 1 appended to " + kSensor))
            << rerun.out.toStdString();
        EXPECT_TRUE(rerun.err.contains("Sensor " + kSensor + " reached RED"))
            << rerun.err.toStdString();
        EXPECT_EQ(readingCount(location), 3);
        EXPECT_EQ(eventCount(location), 1);
    }

    static QByteArray digest(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Output of a poppler tool on the file; skips the test when the tool is not installed.
    static std::optional<QString> poppler(const QString& tool, const QStringList& arguments) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            return std::nullopt;
        }
        QProcess p;
        p.start(tool, arguments);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir home_;
    QString data_;
};

TEST_F(CommandLineTest, WrongCommandLinesShowTheUsageAndChangeNothing) {
    const QByteArray before = digest(dbPath());
    const QList<QStringList> wrong = {
        {"--database", dbPath()},                         // no command
        {"frobnicate"},                                   // unknown command
        {"export", "--sensor", kSensor, "--colour", "x"}, // unknown option
        {"-x"},
        {"import", kSensor + ".txt"},    // no sensor
        {"import", "--sensor", kSensor}, // no file
        {"import", "--sensor", kSensor, "a.txt", "b.txt"},
        {"export", "--sensor"},                           // option without its value
        {"export", "--sensor", kSensor, file("out.csv")}, // not a workbook
        {"report", "--sensor", kSensor, file("out.odt")},
        {"export", "--sensor", kSensor, "--all", file("out.xlsx")}, // another command's option
        {"import", "--sensor", kSensor, "--interval", "-3", "f.txt"},
        {"import", "--sensor", kSensor, "--date-order", "ydm", "f.txt"},
        {"report", "--no-time-chart=1", "--sensor", kSensor, file("out.pdf")},
        {"report", "--site", "--sensor", kSensor, file("out.pdf")}, // the site is no sensor
        {"report", "--since", "2026/12/01", "--sensor", kSensor, file("out.pdf")},
        {"report", "--site", file("out.docx")},
        {"report", "--site", "--since", "01/12/2026", file("out.pdf")},
        {"report", "--site"},
    };
    for (const QStringList& arguments : wrong) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("quorvelle: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: quorvelle")) << arguments.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(digest(dbPath()), before);
    EXPECT_FALSE(QFile::exists(file("out.csv")));

    const ProgramRun help = run({"export", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("report --sensor ID OUT.docx|OUT.pdf"));
    EXPECT_TRUE(help.err.isEmpty());
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("quorvelle %1.%2.%3\n")
                               .arg(QUORVELLE_VERSION_MAJOR)
                               .arg(QUORVELLE_VERSION_MINOR)
                               .arg(QUORVELLE_VERSION_PATCH));
}

TEST_F(CommandLineTest, ExportWritesTheDatasheetSpreadsheet) {
    const QString out = file("sheet.xlsx");
    const ProgramRun r = run({"export", "--sensor", kSensor, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Exported 2 readings of sensor " + kSensor + " to " + out + "\n");

    const XlsxReader book(out);
    EXPECT_EQ(book.sheetNames(), QStringList{kSensor});
    // Key, date, time, ChannelT, three channels and PlotTemporal; PlotSpatial is left out.
    EXPECT_EQ(book.columnCount(0), 8);
    EXPECT_EQ(book.rowCount(0), 3);
    EXPECT_EQ(book.text(0, 1, 1), "DateTime Key");
    EXPECT_EQ(book.text(0, 1, 8), "PlotTemporal");
    EXPECT_EQ(book.text(0, 3, 1), kSensor + " 2026/11/20 08:00:00");
    EXPECT_EQ(book.cell(0, 3, 8).kind, XlsxCell::Kind::Empty);
    EXPECT_EQ(book.cell(0, 3, 2).numFmtCode, "yyyy/mm/dd");
    EXPECT_EQ(book.cell(0, 3, 3).kind, XlsxCell::Kind::Number);
    EXPECT_NEAR(book.cell(0, 3, 3).value.toDouble(), 8 / 24.0, 1e-12);
    EXPECT_EQ(book.cell(0, 3, 3).numFmtCode, "hh:mm:ss");
    EXPECT_EQ(book.cell(0, 3, 5).value.toDouble(), 12.5);
}

// At a first run a command that only reads and writes data makes the data folder and its
// database, and loads no window platform nor writes the logo or the manual, which it does not
// use; a report loads the platform to draw and draws the logo it heads its pages with.
TEST_F(CommandLineTest, OnlyTheCommandsThatDrawLoadAWindowPlatform) {
    const QString shared = file("register.mdb");
    ASSERT_TRUE(QFile::copy(dbPath(), shared));
    ASSERT_TRUE(QDir(data_).removeRecursively());
    const QStringList database{"--database", shared};
    // Qt then names every plugin folder it looks in on standard error.
    QProcessEnvironment pluginsShown;
    pluginsShown.insert("QT_DEBUG_PLUGINS", "1");
    const QList<QStringList> dataCommands = {
        {"export", "--sensor", kSensor, file("sheet.xlsx")},
        {"status"},
        {"events"},
        {"plan"},
        {"revisions", kSensor},
        {"history", kSensor},
        {"flags", kSensor},
        {"recipients", "list"},
        {"reject", kSensor, "--reading", "2026/11/20 08:00:00", "--reason", "loose cable"},
    };
    for (const QStringList& command : dataCommands) {
        const ProgramRun r = run(database + command, {}, pluginsShown);
        EXPECT_EQ(r.exitCode, 0) << command.join(' ').toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("/platforms")) << command.join(' ').toStdString();
    }
    EXPECT_EQ(XlsxReader(file("sheet.xlsx")).rowCount(0), 3);
    EXPECT_TRUE(QFile::exists(dbPath()));
    EXPECT_FALSE(QFile::exists(data_ + "/ovlogo.jpg"));
    EXPECT_FALSE(QFile::exists(data_ + "/QuorvelleManual.pdf"));

    const ProgramRun report = run(
        database + QStringList{"report", "--sensor", kSensor, file("r.docx")}, {}, pluginsShown);
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_TRUE(report.err.contains("/platforms"));
    QFile logo(data_ + "/ovlogo.jpg");
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    EXPECT_EQ(logo.read(2), QByteArray("\xFF\xD8"));
    EXPECT_FALSE(QFile::exists(data_ + "/QuorvelleManual.pdf"));
}

TEST_F(CommandLineTest, PdfReportHasTheDocumentsPagesAndTexts) {
    const QString all = file("all.pdf");
    const ProgramRun r = run({"--database", dbPath(), "report", "--sensor", kSensor, all});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Wrote the report of sensor " + kSensor + " to " + all + " (3 pages)\n");
    // The charts are drawn into the data folder as the window's report draws them.
    EXPECT_TRUE(QFile::exists(data_ + "/Temporal.jpg"));
    EXPECT_TRUE(QFile::exists(data_ + "/Spatial.jpg"));

    const auto info = poppler("pdfinfo", {all});
    if (!info) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    EXPECT_TRUE(info->contains(QRegularExpression("Pages:\\s+3\\n"))) << info->toStdString();
    const QString text = *poppler("pdftotext", {"-layout", all, "-"});
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("REPORT FOR SENSOR " + kSensor));
    EXPECT_TRUE(pages[0].contains("Sensor Type: k1VARLO EX"));
    EXPECT_TRUE(pages[0].contains("Level: 1040 L"));
    EXPECT_TRUE(pages[0].contains("Notes: Checked"));
    EXPECT_TRUE(pages[1].contains("Disp v Time"));
    EXPECT_TRUE(pages[1].contains("Notes:"));
    EXPECT_TRUE(pages[2].contains("Disp v Length"));

    const QString cover = file("cover.pdf");
    ASSERT_EQ(run({"report", "--sensor", kSensor, cover, "--no-time-chart", "--no-length-chart"})
                  .exitCode,
              0);
    EXPECT_TRUE(poppler("pdfinfo", {cover})->contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST_F(CommandLineTest, APdfReportOnAFullDiskFailsAndLeavesTheOldReport) {
    FullDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "no small file system can be mounted here (it needs root)";
    }
    const QString report = QDir(disk.folder()).filePath("report.pdf");
    {
        QFile old(report);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 the report as it was\n");
    }
    const QByteArray before = digest(report);
    disk.fill();

    const ProgramRun r = run({"report", "--sensor", kSensor, report});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Wrote the report")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("The report " + report + " was not written: "))
        << r.err.toStdString();
    EXPECT_EQ(digest(report), before);
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), (QStringList{"filler", "report.pdf"}));
}

TEST_F(CommandLineTest, DocxReportLeavesOutTheChartItIsToldTo) {
    const QString out = file("report.docx");
    const ProgramRun r = run({"report", "--sensor", kSensor, "--no-length-chart", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const DocxReader doc(out);
    EXPECT_EQ(doc.pageCount(), 2);
    const QStringList texts = doc.bodyTexts();
    EXPECT_TRUE(texts.contains("REPORT FOR SENSOR " + kSensor));
    EXPECT_TRUE(texts.contains("Disp v Time"));
    EXPECT_FALSE(texts.contains("Disp v Length"));
    EXPECT_EQ(doc.header.size(), 1);

    // With one reading ticked for the time charts that chart is left out, as the window does.
    Connection c;
    c.open(dbPath());
    c.execute(QStringLiteral("UPDATE `%1` SET Plottemporal = 0 WHERE FullDate < '2026-11-10'")
                  .arg(kSensor));
    const QString one = file("one.docx");
    const ProgramRun single = run({"report", "--sensor", kSensor, "--no-length-chart", one});
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    EXPECT_EQ(DocxReader(one).pageCount(), 1);
    EXPECT_TRUE(single.err.contains("You must have at least 2 readings to view the plot."));
}

TEST_F(CommandLineTest, ReportDrawsTheSensorsTriggerLevelsAsTheWindowDoes) {
    const auto timeChart = [this](const QString& name) {
        const QString out = file(name);
        const ProgramRun r = run({"report", "--sensor", kSensor, "--no-length-chart", out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const DocxReader doc(out);
        for (const DocxParagraph& p : doc.body) {
            if (!p.pictures.isEmpty()) {
                return doc.media.value(p.pictures.first());
            }
        }
        return QByteArray();
    };
    EXPECT_EQ(amberLevelPixels(timeChart("plain.docx")), 0);
    // The same levels as the window's report test draws.
    setLevels(kReportAmber, kReportRed);
    EXPECT_GT(amberLevelPixels(timeChart("levels.docx")), 300);
}

TEST_F(CommandLineTest, ImportAppendsThePreselectedReadingsAndSkipsThemTheSecondTime) {
    // Hourly readings: an interval of 2 keeps the first, third and fifth.
    const QString logger = writeFile(kSensor + ".txt", hourlyLoggerLines(5));
    const ProgramRun first = run({"import", "--sensor", kSensor, "--interval", "2", logger});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, logger + ": 5 lines, 3 chosen, 3 appended to " + kSensor +
                             ", 0 duplicates skipped, 0 bad lines passed over\n");
    EXPECT_FALSE(first.err.contains("in the future"));
    EXPECT_EQ(readingCount(), 5);
    {
        Connection c;
        c.open(dbPath());
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Channel3 || '/' || ChannelT FROM `%1` WHERE "
                                          "DateTimeKey = ?")
                               .arg(kSensor),
                           {kSensor + " 2026/12/01 02:00:00"})
                      .toString(),
                  "-3.46/20.0");
    }
    // The staged copy is in the data folder, as the window leaves it.
    EXPECT_TRUE(QFile::exists(data_ + "/datafile.txt"));

    const ProgramRun again = run({"import", "--sensor", kSensor, "--all", logger});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("5 chosen, 2 appended to " + kSensor + ", 3 duplicates skipped"))
        << again.out.toStdString();
    EXPECT_EQ(readingCount(), 7);
    // The first duplicate is told; Skip All, its answer, keeps the others off standard error.
    EXPECT_TRUE(again.err.contains(kSensor + " 2026/12/01 00:00:00 is a duplicate reading and "
                                             "cannot be appended."));
    EXPECT_EQ(again.err.count("is a duplicate reading"), 1);
}

TEST_F(CommandLineTest, ImportWarnsOfReadingsDatedInTheFuture) {
    // The program runs on the real clock: the year 2999 is later than any now of this test.
    const QString logger = writeFile(kSensor + ".txt", "2026/12/01 08:00:00,7,41,001,20,1,2,3\n"
                                                       "2999/01/01 08:00:00,7,41,001,20,1,2,3\n"
                                                       "2999/01/02 08:00:00,7,41,001,20,1,2,3\n");
    const ProgramRun r = run({"import", "--sensor", kSensor, "--all", logger});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 appended to " + kSensor)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("quorvelle: warning: 2 readings are dated in the future.\n"))
        << r.err.toStdString();
    EXPECT_EQ(readingCount(), 5);
}

TEST_F(CommandLineTest, ImportReadsDatesInTheOrderGiven) {
    const QString logger =
        writeFile(kSensor + ".txt", "05/04/2013 09:30:00,7,41,001,21.47,1,2,3\n"
                                    "31/04/2013 10:30:00,7,41,001,21.47,1,2,3\n");
    const ProgramRun r =
        run({"import", "--sensor", kSensor, "--date-order", "dmy", "--all", logger});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("2 chosen, 1 appended to " + kSensor +
                               ", 0 duplicates skipped, 1 bad lines passed over\n"))
        << r.out.toStdString();
    Connection c;
    c.open(dbPath());
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT ReadingDate FROM `%1` WHERE DateTimeKey = ?").arg(kSensor),
                 {kSensor + " 2013/04/05 09:30:00"})
            .toString(),
        "2013/04/05");
}

TEST_F(CommandLineTest, ImportRefusesWhatItCannotTakeAndStoresNothing) {
    const QByteArray line = "2026/12/01 08:00:00,7,41,001,20,1,2,3\n";
    const QString other = writeFile("other.txt", line);
    const QString binary = writeFile(kSensor + ".txt", QByteArray("\x7f"
                                                                  "ELF\0\0\x01",
                                                                  7));
    const QByteArray before = digest(dbPath());

    const ProgramRun noSensor = run({"import", "--sensor", "120541999", other});
    EXPECT_EQ(noSensor.exitCode, 1);
    EXPECT_TRUE(noSensor.err.contains("There is no sensor 120541999 in the database."));

    const ProgramRun missing =
        run({"import", "--sensor", kSensor, file("gone/" + kSensor + ".txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("There was no data found for this sensor."));
    // Missing under another name too: said to be missing, not to be misnamed.
    const QString gone = file("gone/other.txt");
    const ProgramRun missingOther = run({"import", "--sensor", kSensor, gone});
    EXPECT_EQ(missingOther.exitCode, 1);
    EXPECT_TRUE(missingOther.err.contains(gone + " does not exist."))
        << missingOther.err.toStdString();
    EXPECT_FALSE(missingOther.err.contains("its name is not"));
    EXPECT_FALSE(missingOther.err.contains("is not a match"));

    const ProgramRun notText = run({"import", "--sensor", kSensor, binary});
    EXPECT_EQ(notText.exitCode, 1);
    EXPECT_TRUE(notText.err.contains("is not a text file")) << notText.err.toStdString();

    // The window would ask whether a file of another name is meant; nobody answers Yes.
    const ProgramRun misnamed = run({"import", "--sensor", kSensor, other});
    EXPECT_EQ(misnamed.exitCode, 1);
    EXPECT_TRUE(
        misnamed.err.contains("other.txt is not a match for the current sensor of " + kSensor));
    EXPECT_TRUE(misnamed.err.contains("(answered No"));
    EXPECT_TRUE(misnamed.out.isEmpty());

    EXPECT_EQ(digest(dbPath()), before);
    EXPECT_EQ(readingCount(), 2);
}

TEST_F(CommandLineTest, DatabasesThatCannotBeUsedFailWithoutChange) {
    const QString notDb = writeFile("notes.mdb", "These are not the readings you want.\n");
    const QByteArray before = digest(notDb);
    const ProgramRun text =
        run({"--database", notDb, "export", "--sensor", kSensor, file("x.xlsx")});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(
        text.err.contains("Database connection error: ERROR: could not connect to database"))
        << text.err.toStdString();
    EXPECT_EQ(digest(notDb), before);
    EXPECT_FALSE(QFile::exists(file("x.xlsx")));

    const ProgramRun missing =
        run({"--database", file("none.mdb"), "export", "--sensor", kSensor, file("y.xlsx")});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_FALSE(QFile::exists(file("none.mdb")));

    // Another program holds the database locked for writing: the import fails, stores nothing.
    const QString logger = writeFile(kSensor + ".txt", "2026/12/01 08:00:00,7,41,001,20,1,2,3\n");
    Connection holder;
    holder.open(dbPath());
    holder.execute("BEGIN EXCLUSIVE");
    const ProgramRun busy = run({"import", "--sensor", kSensor, logger});
    holder.execute("ROLLBACK");
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_TRUE(busy.err.contains("could not connect to database")) << busy.err.toStdString();
    EXPECT_EQ(readingCount(), 2);
}

} // namespace

TEST_F(CommandLineTest, CompactReclaimsTheRoomOfDeletedReadingsAndSaysWhenThereIsNone) {
    {
        Connection c;
        c.open(dbPath());
        for (int i = 0; i < 50; ++i) {
            c.execute(QStringLiteral("INSERT INTO %1 (DateTimeKey, FullDate, Channel1) VALUES "
                                     "(?, '2026-12-01 00:00:00', ?)")
                          .arg(quoteName(kSensor)),
                      {QString("gone%1").arg(i), QString(4000, 'x')});
        }
        c.execute(QStringLiteral("DELETE FROM %1 WHERE DateTimeKey LIKE 'gone%'")
                      .arg(quoteName(kSensor)));
    }
    const qint64 before = QFileInfo(dbPath()).size();
    const ProgramRun first = run({"compact"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("QuorvelleVARLO_MM.mdb compacted from "))
        << first.out.toStdString();
    EXPECT_LT(QFileInfo(dbPath()).size(), before);
    EXPECT_EQ(readingCount(), 2);

    const ProgramRun second = run({"compact"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out.trimmed(), "QuorvelleVARLO_MM.mdb has no free space to reclaim.");
    EXPECT_EQ(run({"compact", "extra"}).exitCode, 2);
}

TEST_F(CommandLineTest, StatusPrintsEverySensorsStateAsATableOrCsv) {
    const ProgramRun table = run({"status"});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Sensor  ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(kSensor)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("Green"));

    // A red level below the displacement reached turns the sensor red; the CSV quotes the
    // location's comma.
    setLevels(0.5, 1);
    {
        Connection c;
        c.open(dbPath());
        c.execute("UPDATE Sensors SET Location = 'Panel 3, cut 14' WHERE InstrumentID = ?",
                  {kSensor});
    }
    const ProgramRun csv = run({"status", "--csv"});
    ASSERT_EQ(csv.exitCode, 4) << csv.err.toStdString();
    const QStringList rows = csv.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "Sensor,Level,Location,Borehole,Nodes,Last Reading,Days,Disp (mm),At Node,"
                       "Rate (mm/d),State,Overdue,Sep (mm)");
    EXPECT_TRUE(rows[1].startsWith(kSensor + ",1040 L,\"Panel 3, cut 14\","))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains(",Red,")) << rows[1].toStdString();

    EXPECT_EQ(run({"status", "extra"}).exitCode, 2);
    EXPECT_EQ(run({"status", "--sensor", kSensor}).exitCode, 2);
}

TEST_F(CommandLineTest, StatusExitsWithTheHighestStateOfASensorInService) {
    EXPECT_EQ(run({"status"}).exitCode, 0);
    // The sensor's largest displacement is above 1 mm and far below 1000 mm.
    setLevels(1, 1000);
    const ProgramRun amber = run({"status", "--csv"});
    EXPECT_EQ(amber.exitCode, 3) << amber.err.toStdString();
    EXPECT_TRUE(amber.out.contains(",Amber,")) << amber.out.toStdString();
    setLevels(0.5, 1);
    EXPECT_EQ(run({"status"}).exitCode, 4);
    // A destroyed sensor is not judged, and does not raise the exit status.
    {
        Connection c;
        c.open(dbPath());
        c.execute("UPDATE Sensors SET Destroyed = 'Yes' WHERE InstrumentID = ?", {kSensor});
    }
    EXPECT_EQ(run({"status"}).exitCode, 0);
    EXPECT_TRUE(run({"--help"}).out.contains("0 none above\n        green, 3 amber, 4 red"));
}

TEST_F(CommandLineTest, ResponsePlansAndTheEventsLifeAreRunFromTheCommandLine) {
    const ProgramRun set = run({"plan", "--level", "red", "--actions", "Barricade the area",
                                "--who", "Shift boss", "--hours", "2"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.startsWith("Stored the RED response plan of the site default\n"))
        << set.out.toStdString();
    // Changing one part keeps the rest of the sensor's own plan; the other level follows the
    // site default.
    ASSERT_EQ(run({"plan", kSensor, "--level", "amber", "--actions", "Read daily"}).exitCode, 0);
    ASSERT_EQ(run({"plan", kSensor, "--level", "amber", "--hours", "24"}).exitCode, 0);
    const ProgramRun shown = run({"plan", kSensor});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, "Response plan of sensor " + kSensor +
                             ":\nAMBER: Act: Read daily; Within 24 hours\nRED (site default): "
                             "Act: Barricade the area; Who: Shift boss; Within 2 hours\n");
    for (const QStringList& wrong :
         {QStringList{"plan", "--hours", "2"}, QStringList{"plan", "--level", "blue"},
          QStringList{"plan", "--level", "red", "--hours", "-1"}, QStringList{"plan", "12"},
          QStringList{"close", "1"}, QStringList{"close", "x", "--actions", "a"},
          QStringList{"acknowledge"}, QStringList{"events", "1"}}) {
        EXPECT_EQ(run(wrong).exitCode, 2) << wrong.join(' ').toStdString();
    }

    {
        Connection c;
        c.open(dbPath());
        createTriggerTables(c);
        c.execute("INSERT INTO TriggerEvents (InstrumentID, DateTimeKey, State, Measure, Value, "
                  "Level, DetectedAt, DetectedBy) VALUES (?, ?, 'RED', 'Displacement', 4.25, 1, "
                  "'2026-11-20 09:00:00', 'surveyor')",
                  {kSensor, kSensor + " 2026/11/20 08:00:00"});
    }
    const ProgramRun early = run({"close", "1", "--actions", "Scaled"});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_TRUE(early.err.contains(
        "Event 1 is not acknowledged: only an acknowledged event can be closed."))
        << early.err.toStdString();
    const ProgramRun open = run({"events", "--open", "--csv"});
    ASSERT_EQ(open.exitCode, 0);
    QStringList rows = open.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "Event,Detected,Sensor,State,Value,Step,Acknowledged,By,Closed,By,"
                       "Actions Taken");
    EXPECT_EQ(rows[1], "1,2026/11/20 09:00:00," + kSensor + ",RED,4.25 mm,Open,,,,,");

    EXPECT_EQ(run({"acknowledge", "1", "--note", "Seen"}).exitCode, 0);
    EXPECT_EQ(run({"acknowledge", "1"}).exitCode, 1);
    const ProgramRun closed =
        run({"close", "1", "--actions", "Scaled, bolted", "--reentry", "After inspection"});
    EXPECT_EQ(closed.exitCode, 0) << closed.err.toStdString();
    EXPECT_EQ(closed.out, "Closed event 1\n");
    EXPECT_EQ(run({"close", "1", "--actions", "again"}).exitCode, 1);
    EXPECT_EQ(run({"events", "--open", "--csv"}).out.split('\n', Qt::SkipEmptyParts).size(), 1);
    rows = run({"events", "--csv"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].contains(",Closed,")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(",\"Scaled, bolted\"")) << rows[1].toStdString();
    Connection c;
    c.open(dbPath());
    EXPECT_EQ(c.scalar("SELECT ReentryNote FROM TriggerEventClosures").toString(),
              "After inspection");
}

TEST_F(CommandLineTest, StatusListsADestroyedSensorAsSuchAfterTheJudgedOnes) {
    setLevels(0.5, 1);
    {
        Connection c;
        c.open(dbPath());
        c.execute("UPDATE Sensors SET Destroyed = 'Yes' WHERE InstrumentID = ?", {kSensor});
        c.execute("INSERT INTO Sensors (InstrumentID, SensorType, Destroyed, HeadLocation) "
                  "VALUES ('120541009', '41', 'No', 1)");
    }
    const ProgramRun r = run({"status", "--csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].startsWith("120541009,")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(kSensor + ",")) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(",Destroyed,,")) << rows[2].toStdString();
}

TEST_F(CommandLineTest, ImportThatCrossesALevelLogsTheEventAndSaysSo) {
    setLevels(10, 20);
    const QString logger =
        writeFile(kSensor + ".txt", "2026/12/01 08:00:00,7,41,001,20.04,12.5,14,45\r\n");
    const ProgramRun r = run({"import", "--sensor", kSensor, "--all", logger});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Sensor " + kSensor + " reached RED")) << r.err.toStdString();
    Connection c;
    c.open(dbPath());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM TriggerEvents WHERE InstrumentID = ? AND State = "
                       "'RED' AND DateTimeKey = ?",
                       {kSensor, kSensor + " 2026/12/01 08:00:00"})
                  .toInt(),
              1);
}

TEST_F(CommandLineTest, ImportWhileTheEventLogIsHeldStoresNeitherReadingsNorEvent) {
    importWhileTheEventLogIsHeld(dbPath(), {});
}

TEST_F(CommandLineTest, OnlyNineAsciiDigitsNameASensor) {
    const QByteArray before = digest(dbPath());
    for (const QString number :
         {"+12052100", " 12052100", "\uFF11\uFF12\uFF10\uFF15\uFF14\uFF11\uFF10\uFF10\uFF11",
          "12052100a", "1205.2100", "1205410010"}) {
        const ProgramRun r = run({"export", "--sensor", number, file("out.xlsx")});
        EXPECT_EQ(r.exitCode, 2) << number.toStdString();
        EXPECT_TRUE(r.err.startsWith("quorvelle: --sensor wants a sensor number of nine digits, "
                                     "not '" +
                                     number + "'"))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(file("out.xlsx")));
    EXPECT_EQ(digest(dbPath()), before);
    EXPECT_EQ(run({"export", "--sensor", kSensor, file("out.xlsx")}).exitCode, 0);
}

TEST_F(CommandLineTest, AServerAddressThatCannotBeUsedIsReportedWithoutItsPassword) {
    for (const QString uri :
         {"postgresql://ann:hunter2@localhost:notaport/quorvelle",
          "postgresql://ann:hunter2@localhost:5432", "postgresql://ann:hunter2@[::1/quorvelle",
          "postgresql://ann:hunter2@localhost/quorvelle?password=hunter2"}) {
        const ProgramRun r = run({"--database", uri, "status"});
        EXPECT_EQ(r.exitCode, 1) << uri.toStdString();
        EXPECT_TRUE(r.err.contains("Database connection error")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("quorvelle: Err #")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("hunter2")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    QFile log(data_ + "/VARLO_MM_logfile.txt");
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(log.readAll().contains("hunter2"));
    }
}

namespace {

// The same register on a server database of its own, named by --database; the data folder's
// file keeps its own copy, which the commands must leave alone.
class CommandLineServerTest : public CommandLineTest {
protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        if (!server_.available()) {
            GTEST_SKIP() << server_.reason().toStdString();
        }
        Connection c;
        c.open(server_.uri());
        createSchema(c);
        addRegister(c, "On the server");
        c.execute("UPDATE Sensors SET Location = 'Shaft 2, level 9' WHERE InstrumentID = ?",
                  {kSensor});
    }

    ServerDatabase server_;
};

TEST_F(CommandLineServerTest, StatusReadsTheServerRegister) {
    const QByteArray before = digest(dbPath());
    const ProgramRun green = run({"--database", server_.uri(), "status", "--csv"});
    ASSERT_EQ(green.exitCode, 0) << green.err.toStdString();
    QStringList rows = green.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << green.out.toStdString();
    EXPECT_TRUE(rows[1].startsWith(kSensor + ",1040 L,\"Shaft 2, level 9\","))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains(",Green,")) << rows[1].toStdString();

    setLevels(server_.uri(), 0.5, 1);
    const ProgramRun red = run({"--database", server_.uri(), "status", "--csv"});
    ASSERT_EQ(red.exitCode, 4) << red.err.toStdString();
    rows = red.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << red.out.toStdString();
    EXPECT_TRUE(rows[1].contains(",Red,")) << rows[1].toStdString();
    EXPECT_EQ(digest(dbPath()), before);

    const ProgramRun refused = run(
        {"--database", server_.uriWith(server_.user(), server_.host(), server_.port(), "nosuchdb"),
         "status"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains("Database connection error")) << refused.err.toStdString();
}

TEST_F(CommandLineServerTest, StatusPutsTheEventLogsRulesBackOrWarnsWhenItCannot) {
    const QString warning = "Warning: the trigger event log is not protected";
    ASSERT_EQ(run({"--database", server_.uri(), "status"}).exitCode, 0);
    {
        Connection owner;
        owner.open(server_.uri());
        owner.execute("ALTER TABLE triggerevents DISABLE TRIGGER USER");
    }
    const QString clerk = server_.limitedLoginUri();
    if (clerk.isEmpty()) {
        GTEST_SKIP() << server_.reason().toStdString();
    }
    const ProgramRun warned = run({"--database", clerk, "status", "--csv"});
    EXPECT_EQ(warned.exitCode, 0) << warned.err.toStdString();
    EXPECT_TRUE(warned.err.contains(warning)) << warned.err.toStdString();
    EXPECT_EQ(warned.out.split('\n', Qt::SkipEmptyParts).size(), 2);

    const ProgramRun restored = run({"--database", server_.uri(), "status"});
    EXPECT_FALSE(restored.err.contains(warning)) << restored.err.toStdString();
    EXPECT_FALSE(run({"--database", clerk, "status"}).err.contains(warning));
}

TEST_F(CommandLineServerTest, ImportAppendsToTheServerRegisterOnly) {
    const QString logger = writeFile(kSensor + ".txt", hourlyLoggerLines(5));
    const QByteArray before = digest(dbPath());
    const ProgramRun first = run(
        {"--database", server_.uri(), "import", "--sensor", kSensor, "--interval", "2", logger});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, logger + ": 5 lines, 3 chosen, 3 appended to " + kSensor +
                             ", 0 duplicates skipped, 0 bad lines passed over\n");
    EXPECT_FALSE(first.err.contains("in the future"));
    EXPECT_EQ(readingCount(server_.uri()), 5);
    {
        Connection c;
        c.open(server_.uri());
        EXPECT_EQ(c.scalar("SELECT Channel3 || '/' || ChannelT FROM " + quoteName(kSensor) +
                               " WHERE DateTimeKey = ?",
                           {kSensor + " 2026/12/01 02:00:00"})
                      .toString(),
                  "-3.46/20.0");
    }

    const ProgramRun again =
        run({"--database", server_.uri(), "import", "--sensor", kSensor, "--all", logger});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("5 chosen, 2 appended to " + kSensor + ", 3 duplicates skipped"))
        << again.out.toStdString();
    EXPECT_EQ(readingCount(server_.uri()), 7);
    EXPECT_EQ(digest(dbPath()), before);
    EXPECT_EQ(readingCount(), 2);
}

TEST_F(CommandLineServerTest, ImportWhileTheEventLogIsHeldStoresNeitherReadingsNorEvent) {
    importWhileTheEventLogIsHeld(server_.uri(), {"--database", server_.uri()});
    // The data folder's file is another register, left alone.
    EXPECT_EQ(readingCount(), 2);
}

} // namespace

TEST_F(CommandLineTest, ReviseAddsEntriesThatRevisionsLists) {
    const ProgramRun empty = run({"revisions", kSensor});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.out, "Sensor 120541001 has no revisions.\n");

    const ProgramRun offset = run({"revise", kSensor, "--from", "2026/11/20 08:00:00", "--kind",
                                   "offset", "--node", "2", "--offset", "-1.5"});
    EXPECT_EQ(offset.exitCode, 0) << offset.err.toStdString();
    EXPECT_EQ(offset.out, "Revision No. 1 stored for sensor 120541001: offset from 2026/11/20 "
                          "08:00:00 (node 2, -1.50 mm).\n");
    const ProgramRun rezero = run({"--database", dbPath(), "revise", kSensor, "--kind=rezero",
                                   "--from=2026/11/20 08:00:00", "--note", "survey reset"});
    EXPECT_EQ(rezero.exitCode, 0) << rezero.err.toStdString();

    const ProgramRun list = run({"revisions", kSensor});
    EXPECT_EQ(list.exitCode, 0);
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << list.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("No.  From")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("node 2, -1.50 mm")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("by No. 2")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("re-zero")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("survey reset")) << lines[2].toStdString();

    // The workbook and the report carry the list.
    const QString sheet = file("sheet.xlsx");
    ASSERT_EQ(run({"export", "--sensor", kSensor, sheet}).exitCode, 0);
    const XlsxReader book(sheet);
    EXPECT_EQ(book.sheetNames(), (QStringList{kSensor, "Revisions"}));
    EXPECT_EQ(book.rowCount(1), 3);
    EXPECT_EQ(book.text(1, 1, 1), "No.");
    EXPECT_EQ(book.text(1, 2, 2), "2026/11/20 08:00:00");
    EXPECT_EQ(book.text(1, 2, 8), "by No. 2");
    EXPECT_EQ(book.text(1, 3, 3), "re-zero");
    const QString report = file("report.docx");
    ASSERT_EQ(run({"report", "--sensor", kSensor, "--no-length-chart", report}).exitCode, 0);
    const QStringList texts = DocxReader(report).bodyTexts();
    const qsizetype listed = texts.indexOf("   Revisions:");
    ASSERT_GT(listed, texts.indexOf("Disp v Time"));
    EXPECT_TRUE(texts.value(listed + 1)
                    .startsWith("   No. 1 from 2026/11/20 08:00:00: offset, "
                                "node 2, -1.50 mm."))
        << texts.value(listed + 1).toStdString();
    EXPECT_TRUE(texts.value(listed + 1).endsWith("; superseded by No. 2"));
}

TEST_F(CommandLineTest, ReviseRefusesBadInputAndStoresNothing) {
    const QString from = QStringLiteral("2026/11/20 08:00:00");
    const QList<QPair<QStringList, QString>> refused = {
        {{"revise", kSensor, "--from", "2026/11/01 08:00:00", "--kind", "rezero"},
         "The revision is dated before the first reading of sensor 120541001 (2026/11/02 "
         "08:00:00)"},
        {{"revise", kSensor, "--from", from, "--kind", "nodelost", "--node", "4"},
         "Sensor 120541001 has nodes 1 to 3; there is no node 4."},
        {{"revise", "120541999", "--from", from, "--kind", "rezero"},
         "Sensor 120541999 is not in the register."},
        {{"revise", kSensor, "--from", from, "--kind", "offset", "--offset", "1"},
         "Sensor 120541001 has 3 nodes: type one offset for each, not 1."},
    };
    for (const auto& [arguments, reason] : refused) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(reason)) << r.err.toStdString();
    }
    const QList<QStringList> wrong = {
        {"revise", kSensor, "--from", from, "--kind", "offset", "--offset", "1.2mm"},
        {"revise", kSensor, "--from", from, "--kind", "repair"},
        {"revise", kSensor, "--kind", "rezero"},
        {"revise", kSensor, "--from", "20/11/2026 08:00", "--kind", "rezero"},
        {"revise", "--from", from, "--kind", "rezero"},
        {"revisions", kSensor, "--kind", "rezero"},
    };
    for (const QStringList& arguments : wrong) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: quorvelle")) << arguments.join(' ').toStdString();
    }
    Connection c;
    c.open(dbPath());
    EXPECT_TRUE(readRevisions(c, kSensor).isEmpty());
}

TEST_F(CommandLineTest, CorrectionSetsTheSensorsTemperatureCorrectionOrRefusesAndChangesNothing) {
    const auto stored = [this] {
        Connection c;
        c.open(dbPath());
        return readTemperatureCorrection(c, kSensor);
    };
    ProgramRun r =
        run({"correction", "--sensor", kSensor, "--free-length", "2,4.5", "--expansion", "12e-6"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Sensor 120541001: temperature corrected for free lengths of 2, "
                                 "4.5 m per node, expansion 1.2e-05 /"))
        << r.out.toStdString();
    EXPECT_EQ(stored(), (TemperatureCorrection{CorrectionMode::FreeLength, {2.0, 4.5}, 12e-6}));

    // A value that is not a number, or more values than nodes: nothing changes.
    r = run({"correction", "--sensor", kSensor, "--coefficients", "0.1,abc"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("\"abc\" is not a number. Nothing was changed."))
        << r.err.toStdString();
    EXPECT_EQ(run({"correction", "--sensor", kSensor, "--coefficients", "1,2,3,4"}).exitCode, 1);
    EXPECT_EQ(stored().mode, CorrectionMode::FreeLength);
    // Two modes at once, or none, is a wrong command line.
    EXPECT_EQ(run({"correction", "--sensor", kSensor, "--off", "--coefficients", "1"}).exitCode, 2);
    EXPECT_EQ(run({"correction", "--sensor", kSensor}).exitCode, 2);
    EXPECT_EQ(run({"correction", "--sensor", kSensor, "--coefficients", "1", "--expansion", "1e-5"})
                  .exitCode,
              2);

    r = run({"correction", "--sensor", kSensor, "--off"});
    EXPECT_EQ(r.out.trimmed(), "Sensor 120541001: temperature correction off.");
    EXPECT_FALSE(stored().isOn());
    EXPECT_TRUE(run({"--help"}).out.contains("correction --sensor ID --off"));
}

TEST_F(CommandLineTest, ServerInitAndUsersManageTheLoginsOfTheSiteServer) {
    PrivateServer server;
    if (!server.available()) {
        GTEST_SKIP() << server.reason().toStdString();
    }
    const QStringList db{"--database", server.uri()};
    for (const QStringList& wrong :
         {QStringList{"server", "init"}, QStringList{"server", "start", "--admin", "boss"},
          QStringList{"users", "add", "ann"}, QStringList{"users", "role", "ann"},
          QStringList{"users", "list", "--role", "admin"}}) {
        EXPECT_EQ(run(db + wrong).exitCode, 2) << wrong.join(' ').toStdString();
    }
    const ProgramRun init = run(db + QStringList{"server", "init", "--admin", "boss"});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains("is prepared")) << init.out.toStdString();

    const QString odd = QStringLiteral("Ann O'Neil");
    const ProgramRun added =
        run(db + QStringList{"users", "add", odd, "--role", "engineer"}, "Secr3t pass\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "Added the login Ann O'Neil as engineer\n");
    EXPECT_FALSE(added.out.contains("Secr3t") || added.err.contains("Secr3t"));
    const ProgramRun list = run(db + QStringList{"users", "list"});
    EXPECT_EQ(list.out, "Login       Role\nAnn O'Neil  engineer\nboss        admin\n");

    const ProgramRun unknown = run(db + QStringList{"users", "add", "cy", "--role", "chief"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("There is no role \"chief\"")) << unknown.err.toStdString();
    const ProgramRun last = run(db + QStringList{"users", "remove", "boss"});
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_TRUE(last.err.contains("last administrator")) << last.err.toStdString();
    EXPECT_EQ(run(db + QStringList{"users", "role", odd, "viewer"}).out,
              "The login Ann O'Neil is now viewer\n");

    // The engineer's login, now a viewer, may not manage logins: the server says no.
    QUrl asAnn(server.uri());
    asAnn.setUserName(odd);
    const ProgramRun refused =
        run({"--database", asAnn.toString(QUrl::FullyEncoded), "users", "role", "boss", "admin"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Your login (viewer) may not change logins."))
        << refused.err.toStdString();

    const ProgramRun onFile = run({"users", "list"});
    EXPECT_EQ(onFile.exitCode, 1);
    EXPECT_TRUE(onFile.err.contains("A database file has no logins")) << onFile.err.toStdString();
}

TEST_F(CommandLineTest, HistoryListsWhatTheCommandsChangedWithWhoAndWhen) {
    const ProgramRun empty = run({"history", kSensor});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.out, "Sensor 120541001 has no recorded changes.\n");

    ASSERT_EQ(
        run({"revise", kSensor, "--from", "2026/11/20 08:00:00", "--kind", "rezero"}).exitCode, 0);
    const ProgramRun csv = run({"history", kSensor, "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList lines = csv.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << csv.out.toStdString();
    EXPECT_EQ(lines[0], "When,Who,What,Before → after");
    EXPECT_TRUE(lines[1].contains("," + loginName() + ",Revision 1 added,"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("Kind=rezero")) << lines[1].toStdString();

    const ProgramRun later = run({"history", kSensor, "--since", "2999-01-01"});
    EXPECT_EQ(later.out, "Sensor 120541001 has no recorded changes.\n");
    EXPECT_EQ(run({"history", kSensor, "--since", "yesterday"}).exitCode, 2);
    EXPECT_EQ(run({"history"}).exitCode, 2);
}
TEST_F(CommandLineTest, SiteReportHoldsTheStatusAndTheEventsSinceTheDate) {
    setLevels(kReportAmber, kReportRed);
    {
        Connection c;
        c.open(dbPath());
        c.execute("INSERT INTO TriggerEvents (InstrumentID, DateTimeKey, State, Measure, Value, "
                  "Level, Node, Anchor, DetectedAt, DetectedBy) VALUES (?, ?, 'RED', "
                  "'Displacement', 4.25, 2, 3, '6.00', '2026-11-20 09:00:00', 'tester')",
                  {kSensor, kSensor + " 2026/11/20 08:00:00"});
    }
    const QString out = file("site.pdf");
    const ProgramRun r = run({"report", "--site", "--since", "2026/11/01", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^Wrote the site report to " + QRegularExpression::escape(out) +
                                   " \\(\\d+ pages\\)\n$")
                    .match(r.out)
                    .hasMatch())
        << r.out.toStdString();
    const auto text = poppler("pdftotext", {out, "-"});
    if (!text) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    EXPECT_TRUE(text->contains("Site Report"));
    EXPECT_TRUE(text->contains("1040 L"));
    EXPECT_TRUE(text->contains("Amber and Red Sensors (1)")) << text->toStdString();
    EXPECT_TRUE(text->contains("Sensor " + kSensor + " reached RED")) << text->toStdString();

    // Events before the date are left out.
    const QString later = file("later.pdf");
    ASSERT_EQ(run({"report", "--site", "--since", "2026/12/01", later}).exitCode, 0);
    const QString laterText = *poppler("pdftotext", {later, "-"});
    EXPECT_FALSE(laterText.contains("reached RED"));
    EXPECT_TRUE(laterText.contains("No trigger event."));
}

TEST_F(CommandLineTest, ReadingChecksAreListedAndAReadingIsRejectedAndRestored) {
    const ProgramRun none = run({"flags", kSensor});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out.trimmed(), "No reading of sensor 120541001 is flagged.");
    {
        Connection c;
        c.open(dbPath());
        reading(c, "2026-11-25 08:00:00", {"12.6", "14.1", "16.3"});
        c.execute("UPDATE " + quoteName(kSensor) +
                  " SET ChannelT = '' WHERE FullDate = '2026-11-25 08:00:00'");
    }
    const ProgramRun rejected =
        run({"reject", kSensor, "--reading", "2026/11/20 08:00:00", "--reason", "readout fault"});
    EXPECT_EQ(rejected.exitCode, 0) << rejected.err.toStdString();
    EXPECT_EQ(rejected.out.trimmed(),
              "Reading 120541001 2026/11/20 08:00:00 rejected: readout fault");
    // The rejection checked the readings again.
    const ProgramRun flags = run({"flags", kSensor, "--csv"});
    EXPECT_EQ(flags.out.trimmed(),
              "Reading,Check,Channel,Rejected,Detail\n2026/11/25 08:00:00,temperature,,no,No "
              "temperature: the reading is not corrected for it");

    const ProgramRun again =
        run({"reject", kSensor, "--reading", "2026/11/20 08:00:00", "--reason", "twice"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(
        "quorvelle: The reading 120541001 2026/11/20 08:00:00 is rejected already."));
    const ProgramRun impossible =
        run({"reject", kSensor, "--reading", "2026/02/30 08:00:00", "--reason", "x"});
    EXPECT_EQ(impossible.exitCode, 2);
    EXPECT_TRUE(impossible.err.contains("--reading wants a date and time as \"YYYY/MM/DD "
                                        "HH:MM:SS\", not '2026/02/30 08:00:00'"));
    const ProgramRun restored = run({"reject", kSensor, "--reading", "2026/11/20 08:00:00",
                                     "--reason", "second readout agrees", "--restore"});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out.trimmed(),
              "Reading 120541001 2026/11/20 08:00:00 restored: second readout agrees");
}

TEST_F(CommandLineTest, BackupAndRestoreWorkWithoutTheWindowEvenOnARegisterThatNoLongerOpens) {
    const ProgramRun none = run({"backups"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains("No backup has been made")) << none.err.toStdString();

    const ProgramRun backup = run({"backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const ProgramRun listed = run({"backups"});
    ASSERT_EQ(listed.exitCode, 0);
    const QString name = listed.out.trimmed();
    EXPECT_TRUE(name.startsWith("VARLO_MMbackup_") && name.endsWith(".mdb")) << name.toStdString();
    EXPECT_EQ(backup.out.trimmed(),
              "QuorvelleVARLO_MM.mdb was backed up to " + data_ + "/VARLO_MMbackup/" + name + ".");

    // The register is damaged beyond opening; nothing is replaced without --yes.
    {
        QFile damaged(dbPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
    }
    const ProgramRun unconfirmed = run({"restore", name});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_TRUE(unconfirmed.err.contains("add --yes")) << unconfirmed.err.toStdString();
    EXPECT_EQ(QFileInfo(dbPath()).size(), 8192);

    const ProgramRun restored = run({"restore", name, "--yes"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(restored.out.trimmed(), "QuorvelleVARLO_MM.mdb was restored from " + name + ".");
    EXPECT_EQ(readingCount(), 2);

    const ProgramRun missing = run({"restore", "VARLO_MMbackup_2001-01-01.mdb", "--yes"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(readingCount(), 2);

    // Another file is not taken for the data folder's.
    const QString other = file("other.mdb");
    createDatabaseFile(other);
    const ProgramRun refused = run({"--database", other, "backup"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("backup works on the data folder's database"))
        << refused.err.toStdString();
    EXPECT_EQ(run({"backup", "extra"}).exitCode, 2);
}

TEST_F(CommandLineServerTest, BackupAndRestoreOfTheServerRegisterLeaveTheFileAlone) {
    const QByteArray before = digest(dbPath());
    const ProgramRun backup = run({"--database", server_.uri(), "backup"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.out.startsWith("The register on the site server "))
        << backup.out.toStdString();
    const QString name = run({"backups"}).out.trimmed();
    ASSERT_FALSE(name.isEmpty());
    {
        Connection c;
        c.open(server_.uri());
        c.execute("DELETE FROM " + quoteName(kSensor));
    }
    ASSERT_EQ(readingCount(server_.uri()), 0);

    const ProgramRun restored = run({"--database", server_.uri(), "restore", name, "--yes"});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.contains("was replaced with the backup " + name))
        << restored.out.toStdString();
    EXPECT_TRUE(restored.out.contains("the event log keeps them all"))
        << restored.out.toStdString();
    EXPECT_EQ(readingCount(server_.uri()), 2);
    EXPECT_EQ(digest(dbPath()), before);
}
