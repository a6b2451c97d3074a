#include "store/Connection.h"
#include "store/DbError.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/FaultConditions.h"
#include "support/ServerDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <functional>
#include <optional>

namespace {
class StoreEngineTest : public EngineDbTest {};

// Tests of the server alone: its login and its connection.
class ServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.available()) {
            GTEST_SKIP() << server.reason().toStdString();
        }
    }
    void TearDown() override { Connection::setServerPassword({}); }
    // The description of the failure to open the location, which must be Unreachable.
    QString refusal(const QString& location) {
        Connection db;
        const auto failure = failureOf([&] { db.open(location); });
        EXPECT_FALSE(db.isOpen());
        if (!failure) {
            ADD_FAILURE() << "opened " << location.toStdString();
            return {};
        }
        EXPECT_EQ(failure->kind(), DbErrorKind::Unreachable);
        return failure->description();
    }
    ServerDatabase server;
};
} // namespace

INSTANTIATE_ON_BOTH_ENGINES(StoreEngineTest);

TEST_P(StoreEngineTest, TheRegisterHasTheSameTablesColumnsAndRowsOnBothEngines) {
    EXPECT_TRUE(hasRegister(db));
    EXPECT_EQ(db.location(), location());
    EXPECT_EQ(db.isServer(), onServer());
    EXPECT_EQ(registerTables(db),
              (QStringList{"Sensors", "Configuration", "NetworkConfig", "Prefs", "sensordata"}));
    createReadingsTable(db, "120521001");
    createReadingsTable(db, "Select");
    createReadingsTable(db, "9a\"b");
    db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521001'), ('Select'), ('9a\"b'), "
               "('120521009')");
    EXPECT_EQ(registerTables(db), (QStringList{"Sensors", "Configuration", "NetworkConfig", "Prefs",
                                               "sensordata", "120521001", "Select", "9a\"b"}));
    EXPECT_TRUE(db.hasTable("SENSORS"));
    EXPECT_TRUE(db.hasTable("select"));
    EXPECT_FALSE(db.hasTable("120521009"));

    // The readings table has the template's columns; the row id is no column of a record set.
    RecordSet readings(db, "Select");
    RecordSet model(db, "sensordata");
    EXPECT_EQ(readings.columns(), model.columns());
    EXPECT_EQ(readings.columns().size(), 43);
    EXPECT_FALSE(readings.hasColumn("rowid"));
    EXPECT_TRUE(readings.hasColumn("Disp8"));

    // Numbers come back as numbers, texts as texts.
    db.execute("INSERT INTO \"select\" (DateTimeKey, Channel1, zero1, IsDirty) VALUES (?, ?, ?, ?)",
               {"k1", "12.50", 0.25, 1});
    RecordSet row(db, "Select");
    EXPECT_EQ(row.value("Channel1").toString(), "12.50");
    EXPECT_DOUBLE_EQ(row.value("zero1").toDouble(), 0.25);
    EXPECT_EQ(row.value("IsDirty").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Configuration").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Prefs").toInt(), 1);
    EXPECT_THROW(createReadingsTable(db, "Select"), DbError);
}

TEST_P(StoreEngineTest, FailuresCarryTheKindOfTheirCause) {
    const auto kindOf = [](const std::function<void()>& body) -> std::optional<DbErrorKind> {
        const auto failure = failureOf(body);
        return failure ? std::optional(failure->kind()) : std::nullopt;
    };
    EXPECT_EQ(kindOf([&] { db.scalar("SELECT count(*) FROM " + quoteName("120521001")); }),
              DbErrorKind::MissingObject);
    EXPECT_EQ(kindOf([&] { db.scalar("SELECT NoSuchColumn FROM Sensors"); }),
              DbErrorKind::MissingObject);
    EXPECT_EQ(kindOf([&] { db.scalar("SELECT \"nosuchcolumn\" FROM Sensors"); }),
              DbErrorKind::MissingObject);
    EXPECT_EQ(kindOf([&] { db.execute("SELEC 1"); }), DbErrorKind::Other);
    db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521001')");
    EXPECT_EQ(
        kindOf([&] { db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521001')"); }),
        DbErrorKind::Constraint);
    // The failed statement left the connection usable.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Sensors").toInt(), 1);
}

TEST_P(StoreEngineTest, AReadingIsStoredOnceOnTheServer) {
    createReadingsTable(db, "120521001");
    const QString insert =
        "INSERT INTO " + quoteName("120521001") + " (DateTimeKey) VALUES ('120521001 k')";
    db.execute(insert);
    const auto second = failureOf([&] { db.execute(insert); });
    if (onServer()) {
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind(), DbErrorKind::Constraint);
    } else {
        EXPECT_FALSE(second);
    }
}

TEST_P(StoreEngineTest, AnEmptyDatabaseHoldsNoRegister) {
    Connection empty;
    empty.open(emptyLocation());
    EXPECT_FALSE(hasRegister(empty));
    EXPECT_TRUE(empty.tables().isEmpty());
    // Other tables are no register.
    empty.execute("CREATE TABLE notes (body TEXT)");
    EXPECT_FALSE(hasRegister(empty));
    createSchema(empty);
    EXPECT_TRUE(hasRegister(empty));
    EXPECT_EQ(empty.tables().size(), 6);
}

TEST_F(ServerConnectionTest, AWrongPartOfTheLoginIsNamedWithoutAHang) {
    Connection db;
    db.open(server.uri());
    EXPECT_TRUE(db.isOpen());
    db.close();

    EXPECT_TRUE(refusal(server.uriWith(server.user(), server.host(), server.port(), "nosuchdb"))
                    .contains("no database \"nosuchdb\""));
    EXPECT_TRUE(
        refusal(server.uriWith(server.user(), "nosuchhost.invalid", server.port(), server.name()))
            .contains("host \"nosuchhost.invalid\" is not known"));
    EXPECT_TRUE(refusal(server.uriWith(server.user(), "127.0.0.1", 1, server.name()))
                    .contains("Nothing answers on port 1 of host \"127.0.0.1\""));
    const QString user =
        refusal(server.uriWith("nosuchuser", server.host(), server.port(), server.name()));
    EXPECT_TRUE(user.contains("user \"nosuchuser\"")) << user.toStdString();

    Connection::setServerPassword("wrong password");
    const QString password = refusal(server.uri());
    EXPECT_TRUE(password.contains("password")) << password.toStdString();
    EXPECT_TRUE(password.contains(server.user())) << password.toStdString();
    EXPECT_FALSE(password.contains("wrong password"));

    EXPECT_TRUE(refusal("postgresql://host:5432").contains("Not a site server address"));
}

TEST_F(ServerConnectionTest, SettingsOfTheAddressNeverReachAnotherDatabaseOrHost) {
    ServerDatabase other;
    ASSERT_TRUE(other.available()) << other.reason().toStdString();
    const auto opened = [&](const QString& query) {
        Connection db;
        db.open(server.uri() + "?" + query);
        return std::pair{db.scalar("SELECT current_database()").toString(),
                         db.scalar("SELECT current_setting('application_name')").toString()};
    };
    EXPECT_EQ(opened("application_name=x%20dbname%3D" + other.name()),
              std::pair(server.name(), "x dbname=" + other.name()));
    const QString quoted = "x' dbname='" + other.name() + "' \\";
    EXPECT_EQ(opened("application_name=" + QUrl::toPercentEncoding(quoted) + "&connect_timeout=3"),
              std::pair(server.name(), quoted));

    // Refused before any connection is tried, naming the setting.
    EXPECT_TRUE(refusal(server.uri() + "?sslmode=prefer%20host%3D127.0.0.2").startsWith("sslmode"));
    EXPECT_TRUE(refusal(server.uri() + "?dbname=" + other.name())
                    .startsWith("\"dbname\" is not a setting the site server address may carry"));
}

TEST(ServerAddressTest, AnAddressThatCannotBeReadIsRefusedWithoutItsPassword) {
    for (const QString uri :
         {"postgresql://ann:hunter2@localhost:notaport/quorvelle",
          "postgresql://ann:hunter2@localhost:5432", "postgresql://ann:hunter2@[::1/quorvelle"}) {
        Connection db;
        const std::optional<DbError> failure = failureOf([&] { db.open(uri); });
        ASSERT_TRUE(failure) << uri.toStdString();
        EXPECT_EQ(failure->kind(), DbErrorKind::Unreachable);
        EXPECT_TRUE(failure->description().startsWith("Not a site server address"));
        EXPECT_TRUE(failure->description().endsWith(QString(uri).replace("hunter2", "****")))
            << failure->description().toStdString();
        EXPECT_FALSE(failure->description().contains("hunter2"));
    }
}

TEST_F(ServerConnectionTest, AServerThatWentAwayFailsTheNextStatementWithoutAHalfWrite) {
    Connection db;
    db.open(server.uri());
    createSchema(db);
    db.beginTransaction();
    db.execute("INSERT INTO Sensors (InstrumentID) VALUES ('120521001')");
    ASSERT_TRUE(ServerDatabase::maintenance(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + server.name() +
        "'"));
    const auto lost = failureOf([&] { db.execute("INSERT INTO Sensors VALUES (DEFAULT)"); });
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind(), DbErrorKind::Unreachable);
    EXPECT_TRUE(failureReason(*lost).startsWith("the site server cannot be reached"));
    const auto again = failureOf([&] { db.commit(); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind(), DbErrorKind::Unreachable);

    Connection fresh;
    fresh.open(server.uri());
    EXPECT_EQ(fresh.scalar("SELECT count(*) FROM Sensors").toInt(), 0);
}

TEST_P(StoreEngineTest, ARowAnotherUserChangedSinceItWasReadIsNotOverwrittenOnTheServer) {
    db.execute("INSERT INTO Sensors (InstrumentID, Borehole, Recess) VALUES ('120521001', 'BH-1', "
               "0.25), ('120521002', 'BH-2', 0.5)");
    Connection other;
    other.open(location());
    RecordSet shown(db, "Sensors", {}, {}, "InstrumentID");
    EXPECT_EQ(shown.text("Borehole"), "BH-1");
    other.execute("UPDATE Sensors SET Recess = 0.75 WHERE InstrumentID = '120521001'");

    shown.setValue("Borehole", "BH-7");
    const auto changed = failureOf([&] { shown.update(); });
    if (onServer()) {
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->kind(), DbErrorKind::Conflict);
        EXPECT_EQ(changed->number(), ErrorCode::RowChanged);
        shown.cancelUpdate();
        // The set reads the row as the other user stored it; saved again, it is written.
        EXPECT_DOUBLE_EQ(shown.value("Recess").toDouble(), 0.75);
        EXPECT_EQ(shown.text("Borehole"), "BH-1");
        shown.setValue("Borehole", "BH-7");
        shown.update();
    } else {
        EXPECT_FALSE(changed);
    }
    EXPECT_EQ(
        other.scalar("SELECT Borehole FROM Sensors WHERE InstrumentID = '120521001'").toString(),
        "BH-7");

    // Values that are stored already write nothing and refuse nothing.
    shown.moveNext();
    EXPECT_EQ(shown.text("Borehole"), "BH-2");
    other.execute("UPDATE Sensors SET Notes = 'x' WHERE InstrumentID = '120521002'");
    shown.setValue("Borehole", "BH-2");
    EXPECT_NO_THROW(shown.update());

    // A row the other user deleted: a clear refusal, and the set stays usable.
    EXPECT_EQ(shown.text("Borehole"), "BH-2");
    other.execute("DELETE FROM Sensors WHERE InstrumentID = '120521002'");
    shown.setValue("Borehole", "BH-9");
    const auto deleted = failureOf([&] { shown.update(); });
    if (onServer()) {
        ASSERT_TRUE(deleted);
        EXPECT_EQ(deleted->number(), ErrorCode::RowDeleted);
        shown.cancelUpdate();
    }
    shown.moveFirst();
    EXPECT_EQ(shown.text("InstrumentID"), "120521001");
}
