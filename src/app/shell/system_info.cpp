/*
 * Finds available memory by scanning a meminfo-style text file, and asks Qt for the executable's
 * directory.
 */
#include "app/shell/system_info.h"

#include <QCoreApplication>
#include <fstream>
#include <sstream>

namespace orvel {

int64_t AvailableMemoryBytes(const std::string& meminfoPath) {
    std::ifstream in(meminfoPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        int64_t kb = -1;
        std::string unit;
        if (!(fields >> kb) || kb < 0) return -1;
        fields >> unit;
        // "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152; with another unit, or none, the
        // number counts as bytes.
        return unit == "kB" ? kb * 1024 : kb;
    }
    return -1;
}

std::string ProgramDirectory() {
    return QCoreApplication::applicationDirPath().toStdString();
}

}  // namespace orvel
