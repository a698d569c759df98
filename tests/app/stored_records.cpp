// Prints the records of a user's data file, one a line, for checks from the
// shell (tools/kill-rounds): the id, 1 while it waits for upload (else 0),
// the deleted flag and the text. Run it only once the program that wrote the
// file has ended.
//
//   stored_records USER-FOLDER USER-ID LOGIN WEB-DOMAIN
#include "foundation/globals.h"
#include "model/pim.h"
#include "model/records.h"
#include "tests/app/stored_data.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: stored_records USER-FOLDER USER-ID LOGIN WEB-DOMAIN\n");
        return 2;
    }
    InstallPIMFactory();
    if (!ConstructGlobals())
        return 3;
    const uint32_t userID = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const bool read = real_program::ReadUserData(argv[1], userID, argv[3], argv[4], [](TNPIM& pim) {
        for (int32_t i = 0; i < pim.Records->Count; ++i) {
            const TNPIMRecord* record = pim.Records->Items[i];
            // A series' occurrences are copies made in memory, not records.
            if (record == nullptr || record->Virtual)
                continue;
            std::string text(record->Text.View());
            for (char& letter : text)
                letter = letter == '\n' || letter == '\r' ? ' ' : letter;
            std::printf("%u %d %u %s\n", record->ID, record->PleaseSync ? 1 : 0, record->Deleted, text.c_str());
        }
    });
    DestroyGlobals();
    return read ? 0 : 4;
}
