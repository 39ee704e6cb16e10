#pragma once
// Reads of the .mod, .sem and .syn files of the open description database. A file is read in
// blocks that are kept while it stays open, so a description walked many times in one message
// comes from the disk once; every conversion reopens the files and so sees them as they are now.
#include <cstddef>
#include <cstdint>

#include "decoding/description_database.h"
#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

enum class DescriptionFile { Mode, SetElements, Synonyms, Messages, Userbuffers, Mbids, VmiNames, BidNames };

// Copies count bytes from offset. Returns 0 when all of them were read; IoDiskReadError when
// they lie wholly or partly beyond the end of the file or before its start; IoFileNotOpen when
// the file is not open. A read error of the system itself gives IoDiskReadError as well: the
// description files are opened with their read errors as values.
int ReadDescriptionBytes(DescriptionDatabase& database, DescriptionFile file, std::int64_t offset, std::size_t count, void* out);
// The same for a record of an index or name file, where a read error of the system gives its
// own I/O result, as the warnings about those files name it.
int ReadDescriptionRecord(DescriptionDatabase& database, DescriptionFile file, std::int64_t offset, std::size_t count,
                          void* out);

// 0 when the file is not open.
std::int64_t DescriptionFileSize(DescriptionDatabase& database, DescriptionFile file);

// A warning about the descriptions, shown once for each opening of the database: a looping
// description that fails the same way thousands of times asks for one key press, not thousands.
void ShowDescriptionWarning(Conversion& conversion, int messageNumber, std::uint16_t code, const toolkit::ShortString& text);
// Forgets which of them were shown: a conversion in a run that keeps the database open shows
// them as one that opened it would.
void ForgetDescriptionWarnings(DescriptionDatabase& database);

}  // namespace decoding
