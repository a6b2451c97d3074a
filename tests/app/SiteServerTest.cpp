#include "app/ServerCommands.h"
#include "app/UtilitiesPage.h"
#include "sensors/IdentificationPage.h"
#include "store/Connection.h"
#include "store/DataFolder.h"
#include "store/RegisterCopy.h"
#include "store/Schema.h"
#include "store/TriggerTables.h"
#include "support/ComboItems.h"
#include "support/MainWindowFixture.h"
#include "support/ServerDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {
QString locationLine(const QString& folder) {
    QFile f(locationFilePath(folder));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

ServerLoginAnswer answerFor(const ServerDatabase& server, const QString& password = {}) {
    return {{server.host(), server.port(), server.name(), server.user()}, password};
}

QVariant serverScalar(const QString& uri, const QString& sql) {
    Connection db;
    db.open(uri);
    return db.scalar(sql);
}

const QString kChooseText = "Use a database file, or the register on a site server?";
const QString kNoRegister = "The site server holds no Quorvelle register. Create it?";
} // namespace

class ChangeLocationTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        addSensors({"120521001"});
        open();
        prompter.clear();
    }
};

TEST_F(ChangeLocationTest, AsksFileOrServerAndACancelChangesNothing) {
    prompter.choices.enqueue(-1);
    window->Image4_Click();
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.last().kind, "choose");
    EXPECT_EQ(prompter.last().title, "Change Database Location");
    EXPECT_EQ(prompter.last().text, kChooseText);
    EXPECT_EQ(prompter.last().extra, "Database File|Site Server");

    prompter.choices.enqueue(1);
    window->Image4_Click();
    EXPECT_EQ(prompter.last().kind, "serverLogin");
    EXPECT_EQ(prompter.last().title, "Site Server");
    EXPECT_FALSE(QFile::exists(locationFilePath(folder())));
    EXPECT_EQ(window->state().dbPath, dbPath());
    EXPECT_EQ(window->identification->txtSensor->text(), "120521001");
}

TEST_F(ChangeLocationTest, AServerThatCannotBeReachedIsToldAndAskedAgain) {
    // Nothing listens on port 1: the connection is refused at once.
    const ServerLogin nowhere{"127.0.0.1", 1, "quorvelle", "ann"};
    prompter.choices.enqueue(1);
    prompter.serverLogins.enqueue(ServerLoginAnswer{nowhere, {}});
    window->Image4_Click();

    ASSERT_EQ(prompter.calls.size(), 4);
    const ScriptedPrompter::Call& told = prompter.calls[2];
    EXPECT_TRUE(told.text.startsWith("Could not connect to the site server quorvelle on "
                                     "127.0.0.1:1:\r\n"))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.contains("port")) << told.text.toStdString();
    EXPECT_EQ(told.icon, MsgIcon::Exclamation);
    // The dialog comes back with what was typed; cancelling it leaves everything as it was.
    EXPECT_EQ(prompter.last().kind, "serverLogin");
    EXPECT_EQ(prompter.last().extra, serverUri(nowhere));
    EXPECT_FALSE(QFile::exists(locationFilePath(folder())));
    EXPECT_EQ(window->state().dbPath, dbPath());
    EXPECT_FALSE(window->endRequested());
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(ChangeLocationTest, AHostWithAPortOrPathInItIsRefusedBeforeConnecting) {
    prompter.choices.enqueue(1);
    prompter.serverLogins.enqueue(
        ServerLoginAnswer{{"127.0.0.1:55432/postgres?x=", 5432, "quorvelle", "ann"}, {}});
    window->Image4_Click();

    ASSERT_EQ(prompter.calls.size(), 4);
    EXPECT_TRUE(prompter.calls[2].text.startsWith(
        "Could not connect to the site server:\r\nThe site server host must be a host name or an "
        "IP address alone"))
        << prompter.calls[2].text.toStdString();
    EXPECT_EQ(prompter.last().kind, "serverLogin");
    EXPECT_FALSE(QFile::exists(locationFilePath(folder())));
    EXPECT_EQ(window->state().dbPath, dbPath());
}

class StartUpLocationTest : public MainWindowTest {};

TEST_F(StartUpLocationTest, AnAddressThatCannotBeReadIsToldWithoutItsPassword) {
    writeLocationFile(folder(), "postgresql://ann:hunter2@localhost:notaport/quorvelle");
    open();
    ASSERT_GE(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].text,
              "Could not connect to the site server postgresql://ann:****@localhost:notaport/"
              "quorvelle:\r\nNot a site server address (postgresql://user@host:5432/database): "
              "postgresql://ann:****@localhost:notaport/quorvelle");
    EXPECT_EQ(prompter.calls[1].kind, "serverLogin");
    for (const ScriptedPrompter::Call& call : prompter.calls) {
        EXPECT_FALSE(call.text.contains("hunter2") || call.extra.contains("hunter2"));
    }
    // The dialog was cancelled: the failure is logged, still without the password.
    EXPECT_EQ(logEntries(), 1);
    EXPECT_FALSE(logText().contains("hunter2")) << logText().toStdString();
}

// The main window on a site server of the test run's PostgreSQL.
class SiteServerTest : public MainWindowTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerDatabase>();
        if (!server->available()) {
            GTEST_SKIP() << server->reason().toStdString();
        }
        MainWindowTest::SetUp();
    }
    // Chooses the test's server with "Change Database Location".
    void chooseServer() {
        prompter.choices.enqueue(1);
        prompter.serverLogins.enqueue(answerFor(*server));
        window->Image4_Click();
    }
    QStringList combo() const { return comboItems(window->identification->cboSensors); }

    std::unique_ptr<ServerDatabase> server;
};

TEST_F(SiteServerTest, AnEmptyServerIsOfferedARegisterWithTheBundledSettings) {
    exec("UPDATE Prefs SET MaxY = '55'");
    exec("UPDATE Configuration SET Description = 'site type'");
    addSensors({"120521001"});
    {
        Connection db;
        db.open(server->uri());
        db.execute("CREATE TABLE survey_points (name text)");
    }
    open();
    prompter.clear();

    prompter.answers.enqueue(MsgAnswer::No);
    chooseServer();
    EXPECT_EQ(prompter.last().text, kNoRegister);
    EXPECT_EQ(prompter.last().buttons, MsgButtons::YesNo);
    EXPECT_FALSE(QFile::exists(locationFilePath(folder())));
    EXPECT_EQ(window->state().dbPath, dbPath());

    chooseServer();
    EXPECT_TRUE(prompter.messageTexts().contains(kNoRegister));
    EXPECT_EQ(window->state().dbPath, server->uri());
    EXPECT_EQ(locationLine(folder()), server->uri() + "\r\n");
    EXPECT_FALSE(locationLine(folder()).contains(qEnvironmentVariable("PGPASSWORD")));
    EXPECT_EQ(window->utilities->txtSCount->text(), "0");
    EXPECT_EQ(serverScalar(server->uri(), "SELECT MaxY FROM Prefs").toString(), "55");
    EXPECT_EQ(serverScalar(server->uri(), "SELECT Description FROM Configuration").toString(),
              "site type");
    EXPECT_EQ(serverScalar(server->uri(), "SELECT count(*) FROM survey_points").toInt(), 0);
    EXPECT_FALSE(window->endRequested());
}

TEST_F(SiteServerTest, AWrongDatabaseOrUserIsNamedAndNothingIsWritten) {
    addSensors({"120521001"});
    open();
    prompter.clear();
    ServerLoginAnswer noDatabase = answerFor(*server);
    noDatabase.login.database = "no_such_register";
    ServerLoginAnswer noUser = answerFor(*server);
    noUser.login.user = "nobody_here";
    prompter.choices.enqueue(1);
    prompter.serverLogins.enqueue(noDatabase);
    prompter.serverLogins.enqueue(noUser);
    window->Image4_Click();

    const QStringList told = prompter.messageTexts();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].section("\r\n", 1).contains("database")) << told[0].toStdString();
    EXPECT_TRUE(told[1].section("\r\n", 1).contains("nobody_here")) << told[1].toStdString();
    EXPECT_FALSE(QFile::exists(locationFilePath(folder())));
    EXPECT_EQ(window->state().dbPath, dbPath());
    EXPECT_EQ(combo(), QStringList({"120521001"}));
}

TEST_F(SiteServerTest, TheFileRegisterMovesToTheServerAndTheProgramFollowsIt) {
    addSensors({"120521002", "120521001"});
    exec("INSERT INTO \"120521001\" (DateTimeKey, FullDate) VALUES ('2026/01/05 10:00', "
         "'2026-01-05 10:00:00')");
    open();
    prompter.clear();

    prompter.serverLogins.enqueue(answerFor(*server));
    emit window->utilities->copyToServer.caption->clicked();
    const QString name =
        server->name() + " on " + server->host() + ":" + QString::number(server->port());
    // The tables of the register, the trigger tables, the revision list and the response
    // tables opening made.
    EXPECT_EQ(prompter.last().text,
              "The register was copied to the site server " + name +
                  ": 2 sensors, 1 reading, 5 rows in 13 tables.\r\nUse the site server as this "
                  "computer's database from now on?")
        << prompter.last().text.toStdString();
    EXPECT_EQ(prompter.last().title, "Copy Register to Server");
    EXPECT_EQ(window->state().dbPath, server->uri());
    EXPECT_EQ(combo(), QStringList({"120521001", "120521002"}));
    EXPECT_EQ(locationLine(folder()), server->uri() + "\r\n");

    // A second copy meets the register already there and says so; nothing changes.
    prompter.serverLogins.enqueue(answerFor(*server));
    emit window->utilities->copyToServer.image->clicked();
    EXPECT_TRUE(prompter.last().text.startsWith("The register was not copied to the site server " +
                                                name +
                                                ":\r\nThe database already holds the "
                                                "table Sensors"))
        << prompter.last().text.toStdString();
    EXPECT_EQ(serverScalar(server->uri(), "SELECT count(*) FROM Sensors").toInt(), 2);
}

TEST_F(SiteServerTest, BackupWritesAFileOfTheServerAndRestoreAsksTwiceBeforeReplacingIt) {
    addSensors({"120521001"});
    open();
    prompter.serverLogins.enqueue(answerFor(*server));
    prompter.answers.enqueue(MsgAnswer::Yes);
    emit window->utilities->copyToServer.image->clicked();
    ASSERT_EQ(window->state().dbPath, server->uri());
    exec("DELETE FROM Sensors"); // the default file no longer matters
    window->SSTab1->setCurrentIndex(7);
    prompter.clear();

    emit window->utilities->backup.image->clicked();
    EXPECT_TRUE(prompter.messageTexts().contains("Backup was successful"));
    const QString backup = folder() + "/VARLO_MMbackup/VARLO_MMbackup_2026-12-08.mdb";
    {
        Connection file;
        file.open(backup);
        EXPECT_EQ(file.scalar("SELECT InstrumentID FROM Sensors").toString(), "120521001");
    }
    EXPECT_EQ(window->state().dbPath, server->uri());
    EXPECT_EQ(window->utilities->lstFiles->count(), 2);

    const auto logEvent = [&](const QString& by) {
        Connection db;
        db.open(server->uri());
        db.execute("INSERT INTO TriggerEvents (InstrumentID, DateTimeKey, State, Measure, Value, "
                   "Level, DetectedAt, DetectedBy) VALUES ('120521005', 'k', 'Red', 'Disp', 9, "
                   "5, '2026-12-08 11:00:00', ?)",
                   {by});
    };
    {
        Connection db;
        db.open(server->uri());
        db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521005')");
        createReadingsTable(db, "120521005");
    }
    window->utilities->lstFiles->setCurrentRow(1);
    const QString second = "The register on the site server " + server->name() + " on " +
                           server->host() + ":" + QString::number(server->port()) +
                           " is shared by everyone who connects to it.\r\n%1\r\nReplace it "
                           "with the backup VARLO_MMbackup_2026-12-08.mdb?";
    const auto askedSecond = [&] {
        prompter.clear();
        prompter.answers.enqueue(MsgAnswer::Yes);
        prompter.answers.enqueue(MsgAnswer::No);
        emit window->utilities->restore.image->clicked();
        EXPECT_EQ(prompter.calls.size(), 2);
        EXPECT_EQ(prompter.last().defaultButton, MsgAnswer::No);
        return prompter.last().text;
    };
    EXPECT_EQ(askedSecond(), second.arg("Every trigger event logged on the server is in the "
                                        "backup; the event log keeps them all."));
    logEvent("ann");
    EXPECT_EQ(askedSecond(), second.arg("1 trigger event logged since the backup is not in it; "
                                        "it stays in the event log."));
    logEvent("bob");
    EXPECT_EQ(askedSecond(), second.arg("2 trigger events logged since the backup are not in "
                                        "it; they stay in the event log."));
    EXPECT_EQ(serverScalar(server->uri(), "SELECT count(*) FROM Sensors").toInt(), 2);

    prompter.clear();
    emit window->utilities->restore.image->clicked();
    EXPECT_TRUE(prompter.messageTexts().contains("Restore was successful"));
    EXPECT_EQ(serverScalar(server->uri(), "SELECT count(*) FROM Sensors").toInt(), 1);
    EXPECT_EQ(serverScalar(server->uri(), "SELECT string_agg(DetectedBy, ',' ORDER BY EventID) "
                                          "FROM TriggerEvents")
                  .toString(),
              "ann,bob");
    EXPECT_EQ(combo(), QStringList({"120521001"}));
    EXPECT_EQ(window->state().dbPath, server->uri());
    EXPECT_EQ(logEntries(), 0);

    // The backup is a database file like any other.
    prompter.files.enqueue(backup);
    window->Image4_Click();
    EXPECT_EQ(window->state().dbPath, backup);
    EXPECT_EQ(combo(), QStringList({"120521001"}));
}

TEST_F(SiteServerTest, AtStartUpAServerRefusingThePasswordGetsTheDialogOnce) {
    {
        Connection db;
        db.open(server->uri());
        createSchema(db);
        db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521001')");
    }
    writeLocationFile(folder(), server->uri());
    const QByteArray password = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", "not the password");
    try {
        Connection unchecked;
        unchecked.open(server->uri());
        qputenv("PGPASSWORD", password);
        GTEST_SKIP() << "the test server does not ask for a password";
    } catch (const DbError&) {
        // The server checks passwords, as a site server does.
    }
    prompter.serverLogins.enqueue(answerFor(*server, QString::fromLocal8Bit(password)));
    open();
    qputenv("PGPASSWORD", password);
    Connection::setServerPassword({});

    ASSERT_GE(prompter.calls.size(), 2);
    EXPECT_TRUE(prompter.calls[0].text.startsWith("Could not connect to the site server"));
    EXPECT_TRUE(prompter.calls[0].text.contains("password"))
        << prompter.calls[0].text.toStdString();
    EXPECT_EQ(prompter.calls[1].kind, "serverLogin");
    EXPECT_EQ(combo(), QStringList({"120521001"}));
    EXPECT_EQ(locationLine(folder()), server->uri() + "\r\n");
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(SiteServerTest, AtStartUpAnEmptyServerIsOfferedTheRegisterBeforeAnythingElse) {
    writeLocationFile(folder(), server->uri());
    open();
    ASSERT_GE(prompter.calls.size(), 2);
    EXPECT_EQ(prompter.calls[0].text, kNoRegister);
    EXPECT_EQ(prompter.last().title, "Ombrevault's Quorvelle");
    EXPECT_TRUE(prompter.last().text.startsWith("There are no sensors in the database"));
    EXPECT_EQ(window->state().dbPath, server->uri());
    EXPECT_EQ(logEntries(), 0);
    Connection db;
    db.open(server->uri());
    EXPECT_TRUE(hasRegister(db));
}

TEST_F(SiteServerTest, TheSettingsOfTheLocationAreUsedAndKeptWhenTheServerIsConfirmed) {
    {
        Connection db;
        db.open(server->uri());
        createServerRegister(db, dbPath());
    }
    const QString location = server->uri() + "?sslmode=disable&application_name=site%20pc";
    writeLocationFile(folder(), location);
    open();
    EXPECT_EQ(window->state().dbPath, location);
    EXPECT_EQ(window->state().db->scalar("SELECT current_setting('application_name')").toString(),
              "site pc");

    // The dialog is offered the settings, and confirming it unchanged writes them back.
    const std::optional<ServerLogin> named = parseServerUri(location);
    ASSERT_TRUE(named);
    prompter.clear();
    prompter.choices.enqueue(1);
    prompter.serverLogins.enqueue(ServerLoginAnswer{*named, {}});
    window->Image4_Click();
    EXPECT_EQ(prompter.calls[1].kind, "serverLogin");
    EXPECT_TRUE(prompter.calls[1].extra.endsWith("?sslmode=disable&application_name=site%20pc"))
        << prompter.calls[1].extra.toStdString();
    EXPECT_TRUE(locationLine(folder()).contains("?sslmode=disable&application_name=site%20pc"))
        << locationLine(folder()).toStdString();
    EXPECT_FALSE(window->endRequested());
}

// Tables an earlier version's interrupted copy left on the server: empty, without the mark of
// a whole register.
class UnfinishedRegisterTest : public SiteServerTest {
protected:
    void SetUp() override {
        SiteServerTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        Connection db;
        db.open(server->uri());
        createSchema(db);
        createTriggerTables(db);
    }
    QString question() const {
        return "The site server " + server->name() + " on " + server->host() + ":" +
               QString::number(server->port()) +
               " holds the tables of a Quorvelle register with nothing in them: no sensors, "
               "readings, trigger levels or events, and only the default settings. A copy to the "
               "server that was cut short leaves them so.\r\nClear them?";
    }
};

TEST_F(UnfinishedRegisterTest, ACopyOffersToClearThemFirstAndCopiesOnYes) {
    addSensors({"120521001"});
    open();
    prompter.clear();
    prompter.serverLogins.enqueue(answerFor(*server));
    prompter.answers.enqueue(MsgAnswer::No);
    emit window->utilities->copyToServer.image->clicked();
    ASSERT_GE(prompter.calls.size(), 3);
    EXPECT_EQ(prompter.calls[1].title, "Copy Register to Server");
    EXPECT_EQ(prompter.calls[1].text, question());
    EXPECT_EQ(prompter.calls[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompter.calls[1].defaultButton, MsgAnswer::No);
    // No leaves the tables, and the copy refuses them as before.
    EXPECT_TRUE(prompter.last().text.contains("The database already holds the table Sensors"));
    EXPECT_EQ(serverScalar(server->uri(), "SELECT count(*) FROM Sensors").toInt(), 0);

    prompter.clear();
    prompter.serverLogins.enqueue(answerFor(*server));
    prompter.answers.enqueue(MsgAnswer::Yes);
    prompter.answers.enqueue(MsgAnswer::No);
    emit window->utilities->copyToServer.image->clicked();
    EXPECT_TRUE(prompter.last().text.startsWith("The register was copied to the site server"))
        << prompter.last().text.toStdString();
    EXPECT_EQ(serverScalar(server->uri(), "SELECT InstrumentID FROM Sensors").toString(),
              "120521001");
    EXPECT_EQ(window->state().dbPath, dbPath());
    EXPECT_EQ(logEntries(), 1); // the refused copy
}

TEST_F(UnfinishedRegisterTest, AtStartUpClearingThemLeadsToTheOfferOfANewRegister) {
    writeLocationFile(folder(), server->uri());
    open();
    ASSERT_GE(prompter.calls.size(), 3);
    EXPECT_EQ(prompter.calls[0].title, "Ombrevault's Quorvelle");
    EXPECT_EQ(prompter.calls[0].text, question());
    EXPECT_EQ(prompter.calls[1].text, kNoRegister);
    EXPECT_TRUE(prompter.last().text.startsWith("There are no sensors in the database"));
    Connection db;
    db.open(server->uri());
    EXPECT_TRUE(hasRegister(db));
    EXPECT_FALSE(isUnfinishedRegister(db));
    EXPECT_EQ(logEntries(), 0);

    // A register made whole is not offered again on the next start.
    closeWindow();
    prompter.clear();
    open();
    EXPECT_FALSE(prompter.messageTexts().contains(question()));
}
