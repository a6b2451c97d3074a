#include "store/ServerLocation.h"
#include "store/DataFolder.h"
#include "support/TempDataFolder.h"

#include <QFile>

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
