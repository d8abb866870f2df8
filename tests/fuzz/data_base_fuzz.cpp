// Fuzzes the data base loaders: the first byte picks XML (from memory), CSV (through file
// operations over the same bytes) or unwrapping the scrambled container.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "data/data_base.h"
#include "data/scrambled.h"

namespace {

// The file operations' view of the CSV bytes, shared by every callback below. The entry sets data
// and size before the data base opens its file, and Open resets the position, so any open of any
// name reads this one input.
const uint8_t* csv_data;
int csv_size;
int csv_position;
FileHandle csv_handle;

int OV_CALL Ignore(int, const char*, ...) { return 0; }
int OV_CALL IgnoreLog(const char*, ...) { return 0; }
// The name and mode are ignored. The same static handle is handed back each time, sized to the
// whole input.
FileHandle* OV_CALL Open(const char* name, const char*) {
  csv_position = 0;
  csv_handle = FileHandle{name, csv_size, nullptr};
  return &csv_handle;
}
int OV_CALL Close(FileHandle*) { return 0; }
int OV_CALL Tell(FileHandle*) { return csv_position; }
// Only absolute seeks (origin 0) to an offset from 0 through csv_size succeed. Any other seek
// returns 0 and leaves the position unchanged.
ov_bool OV_CALL Seek(FileHandle*, int offset, int origin) {
  if (origin != 0 || offset < 0 || offset > csv_size) return 0;
  csv_position = offset;
  return 1;
}
// Past the end this returns 0 instead of failing, so a reader that does not check the size sees
// NUL bytes.
unsigned char OV_CALL ReadByte(FileHandle*) { return csv_position < csv_size ? csv_data[csv_position++] : 0; }
int OV_CALL Read(void* buffer, int count, FileHandle*) {
  // got is the smaller of count and what remains. For example, size 10, position 8 and count 4
  // give 2. A count of zero or less copies nothing.
  int got = count < csv_size - csv_position ? count : csv_size - csv_position;
  if (got <= 0) return 0;
  memcpy(buffer, csv_data + csv_position, static_cast<size_t>(got));
  csv_position += got;
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 1 MiB are skipped, which keeps the int length below exact.
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t* body = data + 1;
  int length = static_cast<int>(size - 1);
  EngineServices services = {};
  services.OV_Report = Ignore;
  services.OV_Log = IgnoreLog;
  // The selector is the first byte modulo 3: for example, 0x05 gives 2 and takes the unwrap path.
  switch (data[0] % 3) {
    case 0: {
      DataManager data_base(&services, "fuzz.xml");
      // Writing the tree back as text runs only after a load succeeds.
      if (data_base.LoadXmlFromMemory(body, length)) data_base.BuildXmlText();
      break;
    }
    case 1: {
      csv_data = body;
      csv_size = length;
      services.OV_OpenFile = Open;
      services.OV_CloseFile = Close;
      services.OV_TellFile = Tell;
      services.OV_SeekFile = Seek;
      services.OV_ReadFileByte = ReadByte;
      services.OV_ReadFile = Read;
      DataManager data_base(&services);
      if (data_base.Load("fuzz.csv")) data_base.BuildXmlText();
      break;
    }
    default: {
      size_t plain_length = 0;
      free(OVD_Unwrap(body, static_cast<size_t>(length), &plain_length));
      break;
    }
  }
  return 0;
}
