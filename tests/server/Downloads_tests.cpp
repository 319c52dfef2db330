// The teacher's zip of records, read back by another program's reader; the QR code's modules.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "server/Qr.h"
#include "server/Zip.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

TEST(StoredZip, IsReadBackWholeByPythonsZipfile) {
  testing_support::TempFolder folder;
  const std::string big(100000, 'x');
  folder.Write(
      "partite.zip",
      StoredZip({{"K7QD-Ada-1.csv", "# Il Palindreto,1.1.0\n"}, {"K7QD-Andr\xC3\xA9-2.csv", big}, {"vuoto.csv", ""}}));
  // zipfile's own test reads every member and checks its CRC; then the names and sizes.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(';'.join('%s=%d' % (i.filename, i.file_size) for i in z.infolist()))\n";
  folder.Write("check.py", script);
  const std::string command = "python3 " + (folder / "check.py").string() + " " + (folder / "partite.zip").string() +
                              " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Read("out.txt"), "K7QD-Ada-1.csv=22;K7QD-Andr\xC3\xA9-2.csv=100000;vuoto.csv=0\n");
}

TEST(Qr, HasTheThreeFinderPatternsAndARoomForTheAddress) {
  const auto modules = QrModules("http://192.168.1.20:8037/?classe=K7QD");
  const int size = static_cast<int>(modules.size());
  ASSERT_GE(size, 29) << "version 3 or more for an address this long";
  // A finder: a dark ring of 7 x 7 modules, a light ring, a dark square of 3 x 3.
  const auto finderAt = [&](int top, int left) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool ring = y == 0 || y == 6 || x == 0 || x == 6;
        const bool centre = y >= 2 && y <= 4 && x >= 2 && x <= 4;
        if (modules[top + y][left + x] != (ring || centre)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(finderAt(0, 0));
  EXPECT_TRUE(finderAt(0, size - 7));
  EXPECT_TRUE(finderAt(size - 7, 0));
  EXPECT_FALSE(finderAt(size - 7, size - 7));
  // The terminal's picture: two rows a line, with the border of four modules all round.
  const std::string text = QrTerminal("http://192.168.1.20:8037/?classe=K7QD");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, (size + 8 + 1) / 2);
  EXPECT_NE(QrSvg("x").find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace server
