#include "store/ServerLocation.h"
#include "store/DataFolder.h"
#include "support/TempDataFolder.h"

#include <QFile>
#include <QUrl>
#include <libpq-fe.h>
#include <map>

TEST(ServerLocationTest, UrisAndFilePathsAreToldApart) {
    EXPECT_TRUE(isServerLocation("postgresql://ann@db.site:5432/quorvelle"));
    EXPECT_TRUE(isServerLocation("postgres://db.site/quorvelle"));
    EXPECT_TRUE(isServerLocation("PostgreSQL://db.site/quorvelle"));
    EXPECT_FALSE(isServerLocation("/home/ann/Ombrevault/Quorvelle/QuorvelleVARLO_MM.mdb"));
    EXPECT_FALSE(isServerLocation("C:\\Ombrevault\\postgresql.mdb"));
    EXPECT_FALSE(isServerLocation("//fileserver/share/postgresql://x.mdb"));
    EXPECT_FALSE(isServerLocation("mysql://db.site/quorvelle"));
    EXPECT_FALSE(isServerLocation(""));
}

TEST(ServerLocationTest, ALoginSurvivesTheUriBothWays) {
    const ServerLogin plain{"db.site", 5433, "quorvelle", "ann"};
    EXPECT_EQ(serverUri(plain), "postgresql://ann@db.site:5433/quorvelle");
    EXPECT_EQ(parseServerUri(serverUri(plain)), plain);

    // Characters that mean something in a URI are encoded and come back unchanged.
    const ServerLogin odd{"::1", 5432, "site data#1", "ann@north"};
    EXPECT_EQ(parseServerUri(serverUri(odd)), odd);
    EXPECT_FALSE(serverUri(odd).contains(' '));

    const std::optional<ServerLogin> bare = parseServerUri("postgres://db.site/quorvelle");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->port, 5432);
    EXPECT_EQ(bare->user, "");
}

TEST(ServerLocationTest, APasswordInTheUriIsNeverKept) {
    const std::optional<ServerLogin> login =
        parseServerUri("postgresql://ann:secret@db.site:5432/quorvelle");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, "ann");
    EXPECT_FALSE(serverUri(*login).contains("secret"));
}

TEST(ServerLocationTest, UrisWithoutHostOrDatabaseAreRefused) {
    EXPECT_FALSE(parseServerUri("postgresql://db.site"));
    EXPECT_FALSE(parseServerUri("postgresql://db.site/"));
    EXPECT_FALSE(parseServerUri("postgresql:///quorvelle"));
    EXPECT_FALSE(parseServerUri("postgresql://db.site:notaport/quorvelle"));
    EXPECT_FALSE(parseServerUri("/data/QuorvelleVARLO_MM.mdb"));
}

class LocationFileTest : public TempDataFolderTest {};

TEST_F(LocationFileTest, AServerUriIsWrittenAndReadBackAsTheLocation) {
    const QString uri = "postgresql://ann@db.site:5432/quorvelle";
    writeLocationFile(folder(), uri);
    const DatabaseChoice choice = chooseDatabase(folder());
    EXPECT_EQ(choice.path, uri);
    EXPECT_FALSE(choice.emptyLocationLine);
}

namespace {
// What libpq reads from the options as the Qt driver hands them over (';' made a space):
// keyword to value, for the keywords given.
std::map<QString, QString> libpqReading(const QString& options) {
    QString conninfo = options;
    conninfo.replace(';', ' ');
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    std::map<QString, QString> given;
    if (parsed == nullptr) {
        ADD_FAILURE() << "libpq refused " << conninfo.toStdString() << ": " << error;
        PQfreemem(error);
        return given;
    }
    for (PQconninfoOption* o = parsed; o->keyword != nullptr; ++o) {
        if (o->val != nullptr) {
            given[QString::fromUtf8(o->keyword)] = QString::fromUtf8(o->val);
        }
    }
    PQconninfoFree(parsed);
    return given;
}

QString problemOf(const QString& uri) {
    return readServerUri(uri).problem;
}
} // namespace

TEST(ServerLocationTest, TheSettingsOfAnAddressSurviveTheUriBothWays) {
    ServerLogin login{"db.site", 5432, "quorvelle", "ann"};
    login.settings = {{"sslmode", "verify-full"},
                      {"sslrootcert", "/etc/site ca/root.crt"},
                      {"application_name", "a b&c=d+e%f'g\\h"}};
    const QString uri = serverUri(login);
    EXPECT_TRUE(uri.contains("?sslmode=verify-full&")) << uri.toStdString();
    EXPECT_EQ(parseServerUri(uri), login);

    const std::optional<ServerLogin> typed =
        parseServerUri("postgresql://ann@db.site/quorvelle?sslmode=verify-full");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->settings, (ServerSettings{{"sslmode", "verify-full"}}));
}

TEST(ServerLocationTest, OnlyTheDocumentedSettingsAreTakenAndTheirValuesChecked) {
    const QString base = "postgresql://ann@db.site:5432/quorvelle?";
    for (const QString keyword : {"host", "hostaddr", "dbname", "port", "user", "options",
                                  "service", "passfile", "SSLMODE"}) {
        const QString problem = problemOf(base + keyword + "=x");
        EXPECT_TRUE(problem.startsWith('"' + keyword +
                                       "\" is not a setting the site server "
                                       "address may carry"))
            << problem.toStdString();
    }
    // The value of a refused keyword is not repeated.
    EXPECT_FALSE(problemOf(base + "password=hunter2").contains("hunter2"));

    EXPECT_TRUE(problemOf(base + "sslmode=prefer%20host%3D127.0.0.2").startsWith("sslmode"));
    EXPECT_TRUE(problemOf(base + "sslmode=").startsWith("sslmode"));
    EXPECT_TRUE(problemOf(base + "sslmode=require&sslmode=disable").contains("twice"));
    EXPECT_TRUE(problemOf(base + "application_name=a%3Bb").contains("\";\""));
    EXPECT_TRUE(problemOf(base + "application_name=a%0Ab").contains("control"));
    for (const QString timeout : {"0", "1", "601", "-5", "+5", "5s", " 5"}) {
        EXPECT_TRUE(problemOf(base + "connect_timeout=" + QUrl::toPercentEncoding(timeout))
                        .startsWith("connect_timeout"))
            << timeout.toStdString();
    }
    for (const QString fine : {"sslmode=verify-ca&sslrootcert=/etc/ca.pem", "connect_timeout=2",
                               "connect_timeout=600&sslmode=disable", "sslcert=c&sslkey=k&sslcrl=l",
                               "application_name="}) {
        EXPECT_EQ(problemOf(base + fine), "") << fine.toStdString();
    }
}

TEST(ServerLocationTest, AValueCanNeverAddAConnectionKeywordOfItsOwn) {
    const ServerOptions plain = serverConnectionOptions(QUrl("postgresql://db.site/q"));
    EXPECT_EQ(plain.keywords,
              (ServerSettings{{"connect_timeout", "5"}, {"application_name", "quorvelle"}}));
    EXPECT_EQ(plain.connectTimeout, 5);

    const ServerOptions injected = serverConnectionOptions(
        QUrl("postgresql://db.site/q?application_name=x%20dbname%3Dcopydb&connect_timeout=9"));
    ASSERT_EQ(injected.problem, "");
    EXPECT_EQ(injected.connectTimeout, 9);
    std::map<QString, QString> given = libpqReading(connectOptionsText(injected.keywords));
    EXPECT_EQ(given, (std::map<QString, QString>{{"application_name", "x dbname=copydb"},
                                                 {"connect_timeout", "9"}}));

    const QString quoted = "x' dbname='other' host='127.0.0.2 \\' sslmode=disable";
    given = libpqReading(connectOptionsText({{"application_name", quoted}}));
    EXPECT_EQ(given, (std::map<QString, QString>{{"application_name", quoted}}));

    EXPECT_FALSE(
        serverConnectionOptions(QUrl("postgresql://db.site/q?dbname=copydb")).problem.isEmpty());
}

TEST(ServerLocationTest, AHostIsAHostNameOrAnAddressAlone) {
    const auto hostProblem = [](const QString& host) {
        return serverLoginProblem({host, 5432, "quorvelle", "ann"});
    };
    for (const QString host :
         {"db.site", "mine-server", "mine_server", "10.1.0.7", "::1", "fe80::1:2", "DB.Site"}) {
        EXPECT_EQ(hostProblem(host), "") << host.toStdString();
    }
    for (const QString host : {"127.0.0.1:55432/postgres?x=", "db.site:5432", "db/site", "db site",
                               "db?x", "-db", "müller", "", "a:b"}) {
        EXPECT_FALSE(hostProblem(host).isEmpty()) << host.toStdString();
    }
    // Text meant as user and password in the host box is not repeated.
    const QString userInHost = hostProblem("ann:hunter2@db.site");
    EXPECT_FALSE(userInHost.isEmpty());
    EXPECT_FALSE(userInHost.contains("hunter2")) << userInHost.toStdString();

    EXPECT_FALSE(serverLoginProblem({"db.site", 5432, "", "ann"}).isEmpty());
    EXPECT_FALSE(serverLoginProblem({"db.site", 5432, "quor\tvelle", "ann"}).isEmpty());
    EXPECT_FALSE(serverLoginProblem({"db.site", 5432, QString(64, 'q'), "ann"}).isEmpty());
    EXPECT_FALSE(serverLoginProblem({"db.site", 5432, "quorvelle", "an\nn"}).isEmpty());
    EXPECT_EQ(serverLoginProblem({"db.site", 5432, QString(63, 'q'), ""}), "");
}

TEST(ServerLocationTest, NoMessageOfAnAddressRepeatsItsPassword) {
    const QStringList broken = {
        "postgresql://ann:hunter2@db.site:notaport/quorvelle",
        "postgresql://ann:hunter2@db.site:5432",
        "postgresql://ann:hunter2@[::1/quorvelle",
        "postgresql://ann:hun/ter?2@db.site/quorvelle",
        "postgresql://ann:hunter2@db.site/quorvelle?application_name=a@b&dbname=x",
        "postgres://ann:hunter2@@db.site:99999/quorvelle",
    };
    for (const QString& uri : broken) {
        for (const QString& shown :
             {maskedLocation(uri), locationDisplayName(uri), problemOf(uri)}) {
            EXPECT_FALSE(shown.contains("hunter2") || shown.contains("hun/ter"))
                << shown.toStdString();
        }
        EXPECT_TRUE(maskedLocation(uri).contains("ann:****@")) << maskedLocation(uri).toStdString();
        EXPECT_FALSE(parseServerUri(uri)) << uri.toStdString();
    }
    EXPECT_EQ(maskedLocation("postgresql://ann:hunter2@db.site:x/q"),
              "postgresql://ann:****@db.site:x/q");
    EXPECT_EQ(maskedLocation("postgresql://ann@db.site:x/q"), "postgresql://ann@db.site:x/q");
    EXPECT_EQ(maskedLocation("/data/ann:x@y.mdb"), "/data/ann:x@y.mdb");
}
