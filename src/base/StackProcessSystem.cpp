/*
 * Moves voxel stacks between files and memory and manages the stacks and stores that hold them,
 * through processes registered at the end. The readers that build a StackContents hand it to
 * commit(), which asks about other stores that would lose their voxels and only then changes the
 * stack and store; a failure before that leaves both as they were. The callers then centre the
 * stack where needed and set the store's file name and mark it saved. Saving asks lostValuesText()
 * first, because a store may hold 16-bit levels that stand for a file's floating-point values, and
 * updates the store's FloatMapping afterwards so that the next save is judged rightly.
 */
#include "StackProcessSystem.hpp"

#include "CImgBridge.hpp"
#include "MeshProcessSystem.hpp"
#include "StackProcessFilters.hpp"
#include "ui_ExportStackDialog.h"
#include "ui_LoadStackDialog.h"
#include "ui_OpenStackDialog.h"
#include "ui_RenameDlg.h"

#include "base/Environment.h"
#include "base/Parms.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "core/OutputStack.h"
#include "core/Registration.h"
#include "data/OutputStore.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/CompressedBlock.h"
#include "io/Image3D.h"
#include "io/ImageFile.h"
#include "io/TiffFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <QtEndian>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <new>

namespace vlt {

namespace {

// Voxel data move in portions of this many bytes.
constexpr quint64 PieceBytes = quint64(1) << 26;

// Case is ignored, so "SCAN.TIF" counts as a TIFF. Callers pass the suffix with its dot, because
// "tif" alone would also match a name such as "motif".
bool hasSuffix(const QString& name, const char* suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }

QString sizeText(const Vector<3, unsigned>& s) { return QString("%1 %2 %3").arg(s[0]).arg(s[1]).arg(s[2]); }

QString stepText(const Vector<3, double>& s)
{
  // Six significant digits, so 0.123456789 is shown as 0.123457. The text serves messages only;
  // the files get their numbers elsewhere.
  return QString("%1 %2 %3").arg(s[0], 0, 'g', 6).arg(s[1], 0, 'g', 6).arg(s[2], 0, 'g', 6);
}

// The image readers and writers take float steps while a stack keeps doubles. A step of 0.1 that
// goes through both functions comes back as about 0.100000001.
Vector<3, float> narrowed(const Vector<3, double>& v) { return Vector<3, float>(v); }
Vector<3, double> widened(const Vector<3, float>& v) { return Vector<3, double>(v); }

// The status of a finished read, with how floating-point voxels were taken when there were some.
QString loadedStatus(const Stack& stack, const Store& store, const FloatMapping& floats)
{
  QString status = QString("Loaded stack %1, file %2, size %3").arg(stack.name(), store.file(), sizeText(stack.size()));
  const QString floatText = floats.text();
  if(!floatText.isEmpty())
    status += ", " + floatText;
  return status;
}

// Gives the store the mapping its voxels were read with, from the file that holds their values.
void setReadMapping(Store& store, FloatMapping floats, const QString& fileName)
{
  // The source is recorded only for voxels that went through a float conversion. overValuesFile()
  // later compares it with the target of a save, and an absolute path keeps that comparison right
  // when the working directory changes in between.
  if(floats.mapped || floats.wholeNumbers)
    floats.source = QFileInfo(fileName).absoluteFilePath();
  store.setFloatMapping(floats);
}

// Open and Import read into the stack and store their parameters name (made when missing, and
// deleted again when the read fails), then show the store and make both current.
template <typename ReadProcess> bool readIntoNamedStore(ReadProcess& p)
{
  // Declared before `output`, so it is destroyed after it: when the read fails, a new store is
  // undone while its stack still exists.
  OutputStack target(p, p.parm("Stack"), Process::CurrentStack);
  Stack* stack = target.stack();
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(p.name(), p.parm("Stack"));
  OutputStore output(*stack, p.parm("Store"), 0);
  Store* store = output.store();
  const bool ok = p.run(*stack, *store, p.parm("File Name"));
  if(ok) {
    target.keep();
    output.keep();
    store->setVisible(true);
    // The names come from the objects, since the parameters may be empty where the current stack
    // or a new store was meant.
    p.setCurrentStack(stack->name(), store->name());
  }
  return ok;
}

// What a stack file holds; applied to the stack and store only once all of it was read.
struct StackContents {
  Vector<3, unsigned> size;
  Vector<3, double> step;
  // Without it commit() leaves the stack's origin alone, and the readers that set no origin centre
  // the stack afterwards.
  bool hasOrigin = false;
  Vector<3, double> origin;
  // Tells a file that says "these are not labels" from one that says nothing about it. In the
  // second case the store keeps the flag it had.
  bool hasLabels = false;
  bool labels = false;
  HostVector<ushort> voxels;
};

// A damaged header can give any float; a stack is only placed by finite numbers and sized by
// positive ones. Checked as soon as they are read, before the voxels. Empty when they can be used.
QString placementFault(const Vector<3, double>& step, const Vector<3, double>* origin)
{
  // Both tests are needed: a NaN compares false with `<= 0` and would pass the second, and an
  // infinite step is above 0.
  for(size_t k = 0; k < 3; ++k)
    if(!std::isfinite(step[k]) || step[k] <= 0)
      return QString("The voxel size %1 cannot be used; each must be a finite number above 0").arg(stepText(step));
  // A null origin means that the file gave none. Negative and zero positions are fine here, unlike
  // for the step.
  if(origin)
    for(size_t k = 0; k < 3; ++k)
      if(!std::isfinite((*origin)[k]))
        return QString("The origin %1 cannot be used; it must be a finite position").arg(stepText(*origin));
  return QString();
}

// Throws the text for the readers. The series import calls placementFault() itself, to return the
// same text as an error message instead.
void checkPlacement(const Vector<3, double>& step, const Vector<3, double>* origin)
{
  const QString fault = placementFault(step, origin);
  if(!fault.isEmpty())
    throw fault;
}

// Whether a store has anything that emptying it loses: a voxel that is not 0, or its file.
bool holdsSomething(const Store& s)
{
  // The search stops at the first voxel that is not 0, so the whole buffer is scanned only for a
  // store without a file whose voxels are nearly or wholly 0.
  return !s.file().isEmpty() || std::any_of(s.data().begin(), s.data().end(), [](ushort v) { return v != 0; });
}

// The status part that names the stores a read emptied; empty when there were none.
QString emptiedText(const QStringList& stores)
{
  if(stores.isEmpty())
    return QString();
  return QString("; the new size emptied %1 %2").arg(stores.size() == 1 ? "store" : "stores", stores.join(", "));
}

// The name of the file a device reads, empty for other devices.
QString deviceFile(const QIODevice& device)
{
  // A buffer in memory, for example, gives an empty name, and commit() then passes that on as the
  // source of the read.
  const auto* file = qobject_cast<const QFileDevice*>(&device);
  return file ? file->fileName() : QString();
}

// The store takes the voxels first, so that setSize keeps them (a buffer of the new count is
// kept). A new size empties the other stores: those that hold something are named to the window
// first (a no throws UserCancelException before anything changed), and every emptied store
// forgets its file, whose voxels it no longer holds. Returns the stores named, with their files,
// for the status.
QStringList commit(Process& p, const QString& source, Stack& stack, Store& store, StackContents& contents)
{
  // This is the check for volumes that come from the image readers and from the oldest stack
  // files. For version 1.x files readBody() has made it already, before reading the voxels.
  checkPlacement(contents.step, contents.hasOrigin ? &contents.origin : nullptr);
  std::vector<Store*> emptied;
  QStringList names, named;
  size_t count = 0;
  // The count alone does not save a store: one of 1000 voxels laid out as 10 x 10 x 10 is emptied
  // by a new size of 20 x 10 x 5. The comparison uses the stack's old size, so this loop must run
  // before setSize().
  if(Stack::voxelCount(contents.size, count))
    for(Store* other : stack.stores()) {
      // Also a buffer of the new count: its voxels are laid out for the old size.
      if(other == &store || other->data().empty() || (other->size() == count && contents.size == stack.size()))
        continue;
      emptied.push_back(other);
      // Every store in `emptied` is reset, but the user hears only of those with something to
      // lose. `names` goes into the question, while `named` adds the files and is returned for the
      // status.
      if(holdsSomething(*other)) {
        names << other->name();
        named << (other->file().isEmpty() ? other->name() : QString("%1 (file %2)").arg(other->name(), other->file()));
      }
    }
  if(!names.isEmpty() && !p.mayEmptyStores(source, stack.name(), sizeText(contents.size), names))
    userCancel();
  for(Store* other : emptied)
    other->reset();
  // The buffers change places without a copy, and `contents` now holds the store's former voxels.
  // Its voxels must not be used as the new ones after this line.
  store.data().swap(contents.voxels);
  stack.setSize(contents.size);
  stack.setStep(contents.step);
  if(contents.hasOrigin)
    stack.setOrigin(contents.origin);
  // The flag is set only when the file carried one, so reading a format without it over a label
  // store leaves that store a label store.
  if(contents.hasLabels)
    store.setLabels(contents.labels);
  return named;
}

// Bytes left to read, or -1 when the device cannot tell.
qint64 bytesLeft(QIODevice& device)
{
  // A position past the end gives 0 and not a negative number, which the callers would take for
  // "cannot tell" and skip their length checks.
  return device.isSequential() ? -1 : std::max<qint64>(0, device.size() - device.pos());
}

QString readShort(qint64 read, qint64 expected)
{
  return QString("Could not read enough data from VLTS file (read = %1, expected = %2)").arg(read).arg(expected);
}

// An n of 0 reads nothing and succeeds, as happens when the data fill whole portions and no
// remainder is left. A device error returns -1, which the message shows as 0 bytes read.
void readExact(QIODevice& device, void* dst, qint64 n)
{
  const qint64 read = n > 0 ? device.read(static_cast<char*>(dst), n) : 0;
  if(read != n)
    throw readShort(std::max<qint64>(read, 0), n);
}

QString headerShort(qint64 read, std::size_t expected)
{
  return QString("VLTS file ends inside its header (read = %1, expected = %2)").arg(std::max<qint64>(read, 0)).arg(expected);
}

// Fields are little-endian in the file whatever the host, so the raw bytes are converted after
// reading. T has to be an integer type of the file's width; readFloats() therefore fetches 32-bit
// patterns through it.
template <typename T> T readField(QIODevice& device)
{
  T value;
  const qint64 read = device.read(reinterpret_cast<char*>(&value), qint64(sizeof(T)));
  if(read != qint64(sizeof(T)))
    throw headerShort(read, sizeof(T));
  return qFromLittleEndian(value);
}

// Where the compressed pieces come from: a file's remaining bytes are mapped and inflated in place
// (no copy of them is read), any other device's are read piece by piece. The device is left after
// the last piece taken.
class PieceSource {
public:
  // The mapping starts at the device's present position, the first byte after the header. When
  // nothing is left or map() fails, `_mapped` stays null and every method falls back to reading
  // through the device.
  explicit PieceSource(QIODevice& device) : _device(device)
  {
    auto* file = qobject_cast<QFileDevice*>(&device);
    if(!file || device.isSequential())
      return;
    _start = device.pos();
    const qint64 size = file->size() - _start;
    if(size > 0)
      _mapped = file->map(_start, size);
    if(_mapped) {
      _file = file;
      _size = quint64(size);
    }
  }
  // The destructor unmaps the bytes and moves the device, so a copy would do both a second time.
  PieceSource(const PieceSource&) = delete;
  PieceSource& operator=(const PieceSource&) = delete;
  ~PieceSource()
  {
    if(!_mapped)
      return;
    // Reading through the mapping does not move the device, so its position is set past the last
    // piece here. This also happens when an exception leaves the read half way.
    _file->unmap(_mapped);
    _device.seek(_start + qint64(_at));
  }

  // The length field before a piece.
  quint32 length()
  {
    if(!_mapped)
      return readField<quint32>(_device);
    // `_at` stays within `_size` as long as callers of take() keep n within left(), so this
    // unsigned difference cannot wrap around.
    if(_size - _at < 4)
      throw headerShort(qint64(_size - _at), 4);
    // Pieces can have odd lengths, so this address may be unaligned. The conversion from a pointer
    // copes with that, where reading through a quint32 pointer would not be allowed.
    const quint32 n = qFromLittleEndian<quint32>(_mapped + _at);
    _at += 4;
    return n;
  }
  // Bytes left, or -1 when the device cannot tell.
  qint64 left() const { return _mapped ? qint64(_size - _at) : bytesLeft(_device); }
  // The next n bytes (at most left()); read ones are kept in `read` while they are used.
  const char* take(quint32 n, std::vector<QByteArray>& read)
  {
    // The pointer returned here leads straight into the mapping, so it is valid only while this
    // PieceSource lives.
    if(_mapped) {
      const char* at = reinterpret_cast<const char*>(_mapped) + _at;
      _at += n;
      return at;
    }
    // The cast is sound because readBody() refuses lengths above INT_MAX before it calls take().
    // The bytes are left unset since the read overwrites all of them or throws.
    QByteArray block(int(n), Qt::Uninitialized);
    readExact(_device, block.data(), n);
    // A QByteArray keeps its bytes on the heap, so pointers returned for earlier pieces stay valid
    // when the vector grows and moves its elements.
    read.push_back(std::move(block));
    return read.back().constData();
  }

private:
  QIODevice& _device;
  QFileDevice* _file = nullptr;
  uchar* _mapped = nullptr;
  qint64 _start = 0;
  // `_at` counts from `_start` and not from the beginning of the file, which is why the destructor
  // adds the two.
  quint64 _size = 0, _at = 0;
};

// Each float is fetched as its 32-bit pattern so that the byte order is put right first, then
// copied with memcpy, since reading an integer through a float pointer is undefined.
Vector<3, float> readFloats(QIODevice& device)
{
  Vector<3, float> v;
  for(size_t k = 0; k < 3; ++k) {
    const quint32 bits = readField<quint32>(device);
    std::memcpy(&v[k], &bits, 4);
  }
  return v;
}

// Whether a qCompress block can hold what its length field announces, within `limit` bytes. A
// zlib stream expands at most about 1032 times, so larger claims are damage and would only make
// qUncompress allocate them.
bool plausibleBlock(const char* block, quint64 size, quint64 limit)
{
  // The first 4 bytes are the length field itself, so a shorter block has no claim to read. A
  // block of 104 bytes may claim at most 100 * 1032 + 64 = 103264 bytes; a larger claim is
  // refused, as is one above `limit`.
  if(size < 4)
    return false;
  const quint64 claimed = qFromBigEndian<quint32>(block);
  return claimed <= limit && claimed <= (size - 4) * 1032 + 64;
}
bool plausibleBlock(const QByteArray& block, quint64 limit)
{
  return plausibleBlock(block.constData(), quint64(block.size()), limit);
}

// Progress counts bytes while they fit an int, KiB beyond.
int progressUnits(quint64 bytes) { return int(bytes > quint64(INT_MAX) ? std::min<quint64>(bytes >> 10, INT_MAX) : bytes); }

// progressAdvance() returns false when the user has cancelled, and userCancel() throws, so the
// caller's loop is left from this call without a test of its own.
void advanceOrCancel(int step)
{
  if(!progressAdvance(step, 1000))
    userCancel();
}

// The version 1.0 body: size, step, byte count, compression flag, voxels.
void readBody(QIODevice& device, const QString& stackName, StackContents& contents)
{
  Vector<3, unsigned> size;
  for(size_t k = 0; k < 3; ++k)
    size[k] = readField<quint32>(device);
  std::cerr << "Size: " << size[0] << " " << size[1] << " " << size[2] << std::endl;
  const Vector<3, float> step = readFloats(device);
  // An origin read by loadVLTS_1() is still unchecked at this point and is tested together with
  // the step, so that a damaged header fails before a buffer is made.
  checkPlacement(widened(step), contents.hasOrigin ? &contents.origin : nullptr);
  const quint64 count = readField<quint64>(device);
  const quint8 compressed = readField<quint8>(device);

  size_t voxels = 0;
  if(!Stack::voxelCount(size, voxels) || voxels > HostVector<ushort>::max_size())
    throw QString("Stack size in VLTS file is too large (size = %1)").arg(sizeText(size));
  // Two bytes a voxel: a stack of 10 x 10 x 10 must announce 2000. The size is tested above first,
  // so this product is formed only from a voxel count that was accepted.
  const quint64 d = quint64(voxels) * 2;
  if(count != d)
    throw QString("Datasize does not match dimensions in VLTS file (size = %1, expected from dimension = %2)")
      .arg(count)
      .arg(d);

  HostVector<ushort>& data = contents.voxels;
  // Any value but 0 means compressed. writeStackFile() stores the compression level in this byte,
  // which inflating does not need.
  if(compressed != 0) {
    progressStart(QString("Loading Stack %1").arg(stackName), progressUnits(d), true);
    const quint64 total = d;
    quint64 done = 0;
    // Pieces are read a few at a time and inflated side by side; each block's length field
    // places it in the buffer.
    const size_t batch = size_t(std::max(1, std::min(vltOmpNumThreads, 8)));
    // Made once for all batches, as the bytes are mapped only here and the source remembers how
    // far they were taken.
    PieceSource source(device);
    // Each turn collects up to `batch` pieces in file order, gives each its place from the running
    // `end`, grows the buffer and then inflates them all. Pieces that claim 60, 60 and 30 bytes go
    // to offsets 0, 60 and 120, and `done` moves to 150 only when all three succeeded.
    while(done < total) {
      advanceOrCancel(progressUnits(done));
      std::vector<QByteArray> read;
      read.reserve(batch);
      std::vector<BlockTarget> targets;
      std::vector<quint64> offsets;
      quint64 end = done;
      // The loop stops as soon as the claims add up to `total`. An empty last piece, which
      // writeStackFile() adds when the data fill whole pieces, is therefore left unread.
      while(targets.size() < batch && end < total) {
        const quint32 length = source.length();
        if(length > quint32(INT_MAX))
          throw QString("Compressed piece in VLTS file is too large (%1 bytes)").arg(length);
        // A device that cannot tell gives -1 and skips this test; a piece cut short then shows in
        // readExact(). For a mapped file this test is what keeps take() inside the mapping.
        const qint64 left = source.left();
        if(left >= 0 && qint64(length) > left)
          throw readShort(left, length);
        const char* block = source.take(length, read);
        // The block starts with its uncompressed length (big-endian); refuse a piece that would
        // run past the store before inflating it.
        const quint64 claimed = length >= 4 ? qFromBigEndian<quint32>(block) : 0;
        // `end` never exceeds `total`, so the difference cannot wrap. With 100 bytes to fill and
        // 90 claimed so far, a piece that claims 11 is refused.
        if(claimed > total - end)
          throw QString("Compressed piece in VLTS file holds more data than the stack (at byte %1 of %2)")
            .arg(end)
            .arg(total);
        // `claimed` is passed as its own limit, so only the expansion bound is tested here; the
        // room left was tested above. A claim of 0 is refused because such a piece would not move
        // `end` forward.
        if(claimed == 0 || !plausibleBlock(block, length, claimed))
          throw QString("Compressed data in VLTS file is corrupted");
        targets.push_back({block, size_t(length), nullptr, size_t(claimed)});
        offsets.push_back(end);
        end += claimed;
      }
      // The buffer grows with the data actually present.
      const size_t need = size_t((end + 1) / 2);
      // The capacity at least doubles, so that the voxels already inflated are not moved for every
      // batch, and it is capped at the final count. With room for 100 and 120 needed, 200 are
      // reserved. A header that announces a huge stack thus does not get all its memory at once.
      if(need > data.capacity())
        data.reserve(std::min<size_t>(voxels, std::max(2 * data.capacity(), need)));
      // A piece may end in the middle of a voxel: 7 bytes need 4 voxels, and the next piece
      // carries on at byte 7. What earlier batches wrote must survive this call.
      data.resizeForOverwrite(need);
      char* bytes = reinterpret_cast<char*>(data.data());
      // The targets get their addresses only now, because growing the buffer may have moved it.
      // The byte ranges do not overlap, which is what allows inflating them side by side.
      for(size_t k = 0; k < targets.size(); ++k)
        targets[k].out = bytes + offsets[k];
      bool sound = false;
      try {
        sound = uncompressBlocks(targets);
      } catch(const std::bad_alloc&) {
        throw QString("Could not inflate the voxel data (out of memory)");
      }
      if(!sound)
        throw QString("Compressed data in VLTS file is corrupted");
      done = end;
    }
    advanceOrCancel(progressUnits(done));
  } else {
    // Full portions of 64 MiB are followed by one read for the rest: 150 MiB gives n = 2 and a
    // last read of 22 MiB. The rest may be 0 bytes.
    const quint64 n = d / PieceBytes;
    progressStart(QString("Loading Stack %1").arg(stackName), int(n), true);
    std::cerr << "Nb of slices = " << n << std::endl;
    // When the device knows its length, a file cut short is refused here, before the buffer for
    // all voxels is made.
    const qint64 left = bytesLeft(device);
    if(left >= 0 && quint64(left) < d)
      throw readShort(left, qint64(d));
    data.resizeForOverwrite(voxels);
    char* bytes = reinterpret_cast<char*>(data.data());
    for(quint64 i = 0; i < n; ++i) {
      readExact(device, bytes + i * PieceBytes, qint64(PieceBytes));
      advanceOrCancel(int(i));
    }
    readExact(device, bytes + n * PieceBytes, qint64(d - n * PieceBytes));
    advanceOrCancel(int(n));
  }
  // Both ways arrive at exactly this count, the compressed one because its loop ends only when
  // `done` equals `total`.
  data.resize(voxels);
  contents.size = size;
  contents.step = widened(step);
}

// Writes with the message that names the kind of field written short.
void writeExact(QIODevice& device, const void* src, qint64 n, const char* message)
{
  // `message` must have places for the written and the expected count, in that order. An n of 0
  // writes nothing and succeeds, so an empty remainder needs no test in the caller.
  const qint64 written = n > 0 ? device.write(static_cast<const char*>(src), n) : 0;
  if(written != n)
    throw QString(message).arg(written).arg(n);
}
const char* const HeaderShort = "Could not write data to file (written = %1, expected = %2)";
const char* const PieceShort = "Could not write enough data to file (written = %1, expected = %2)";
const char* const FinalShort = "Could not write enough data from VLTS file (written = %1, expected = %2)";

// The parameter is a copy, so it can be turned to little-endian in place. The width written is
// that of T, so callers name the type when the argument might have another one.
template <typename T> void writeField(QIODevice& device, T value)
{
  value = qToLittleEndian(value);
  writeExact(device, &value, qint64(sizeof(T)), HeaderShort);
}

// The file keeps 32-bit floats, so about seven digits of the stack's doubles survive a save. The
// bits go through writeField() to get the same byte order as the integers.
void writeFloats(QIODevice& device, const Vector<3, double>& v)
{
  for(size_t k = 0; k < 3; ++k) {
    const float f = float(v[k]);
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    writeField(device, bits);
  }
}

// A file beside the target that replaces it on commit(); removed when not committed.
class ReplacingFile {
public:
  // For "scan.inr" the temporary name looks like ".aB3xYz.inr" and lies in the same directory.
  // rename() cannot move a file to another file system, and the writer still gets a name with the
  // target's suffix.
  explicit ReplacingFile(const QString& target)
    : _target(target), _temp(QFileInfo(target).absoluteDir().filePath(".XXXXXX." + QFileInfo(target).suffix()))
  {
  }
  // The file is opened only to create it and settle its name. It is closed again because the
  // writer is given that name and opens the file itself; the QTemporaryFile still removes it later
  // unless commit() succeeds.
  bool open()
  {
    if(!_temp.open())
      return false;
    _temp.close();
    return true;
  }
  QString fileName() const { return _temp.fileName(); }
  bool commit()
  {
    // std::rename() replaces an existing target in one step on POSIX systems, while
    // QFile::rename() refuses when the target exists. On failure the temporary file is still
    // removed by its destructor.
    if(std::rename(QFile::encodeName(_temp.fileName()).constData(), QFile::encodeName(_target).constData()) != 0)
      return false;
    // The temporary name is gone after the rename, so there is nothing left for the destructor to
    // remove.
    _temp.setAutoRemove(false);
    // A temporary file is created for its owner alone. This gives the saved file rw-r--r--, so
    // that others can read it; a failure to set it does not fail the save.
    QFile::setPermissions(_target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
  }

private:
  QString _target;
  QTemporaryFile _temp;
};

void checkStoreMatches(const Stack& stack, const Store& store, const QString& process)
{
  // The writers take the dimensions from the stack and the voxels from the store. A store of
  // another count would be written under a size that does not fit it.
  if(store.size() != stack.storeSize())
    throw QString("%1::run Store %2 holds %3 voxels, its stack %4 has %5")
      .arg(process, store.name())
      .arg(store.size())
      .arg(stack.name())
      .arg(stack.storeSize());
}

void setHighestLabel(Stack& stack, const Store& store)
{
  // A signal store leaves the stack's counter as it is. For a label store the counter becomes the
  // largest voxel, so labels 3, 7 and 5 give 7, and a store without voxels gives 0.
  if(!store.labels())
    return;
  const HostVector<ushort>& data = store.data();
  stack.labelCounter = data.empty() ? 0 : int(*std::max_element(data.begin(), data.end()));
}

}

// Writes the header and then the voxels in the order in which StackOpen::run(), loadVLTS_1() and
// readBody() take them, so a change of order or width here needs the same change there. A level of
// 0 or below writes plain voxels, and one above 9 counts as 9.
void writeStackFile(QIODevice& device, const Stack& stack, const Store& store, int level)
{
  const bool compress = level > 0;
  const int zlibLevel = std::min(level, 9);
  const Vector<3, unsigned>& size = stack.size();
  const quint64 count = quint64(store.size()) * 2;

  // The nine characters include a space that closes the version number. Opening compares the first
  // four of them and leaves the version to extractVersion().
  writeExact(device, "VLTS 1.3 ", 9, HeaderShort);
  writeField<quint8>(device, store.labels() ? 1 : 0);
  writeFloats(device, stack.origin());
  for(size_t k = 0; k < 3; ++k)
    writeField<quint32>(device, size[k]);
  writeFloats(device, stack.step());
  writeField<quint64>(device, count);
  writeField<quint8>(device, quint8(compress ? zlibLevel : 0));

  const char* bytes = reinterpret_cast<const char*>(store.data().data());
  // When the data fill whole pieces the remainder is empty. The compressed form still writes a
  // piece for it, while the plain form adds no byte.
  const quint64 n = count / PieceBytes;
  if(compress) {
    progressStart("Writing Slices", int(n), true);
    // The n full pieces and the final one, each a compressed block after its length. The block is
    // written as it is compressed, its length filled in after it; a device that cannot go back
    // takes the whole block at once.
    for(quint64 i = 0; i <= n; ++i) {
      const quint64 length = i < n ? PieceBytes : count - n * PieceBytes;
      const char* const piece = bytes + i * PieceBytes;
      const char* const shortText = i < n ? PieceShort : FinalShort;
      try {
        if(device.isSequential()) {
          const QByteArray block = compressBlock(piece, size_t(length), zlibLevel);
          const quint32 size = qToLittleEndian(quint32(block.size()));
          writeExact(device, &size, 4, shortText);
          writeExact(device, block.constData(), block.size(), shortText);
        } else {
          // The position of the length field is remembered and a 0 is written to hold its place.
          // After the block the real length goes there, and the device returns to the end so that
          // the next piece follows the block.
          const qint64 at = device.pos();
          quint32 size = 0;
          writeExact(device, &size, 4, shortText);
          // The block arrives in parts, and `size` adds up their lengths. An exception from
          // writeExact() has to pass through compressBlockTo() to reach the caller.
          compressBlockTo(piece, size_t(length), zlibLevel, [&](const char* data, std::size_t k) {
            writeExact(device, data, qint64(k), shortText);
            size += quint32(k);
          });
          const qint64 end = device.pos();
          // Converted only after the last part was counted, since the sum must be formed in the
          // host's byte order.
          size = qToLittleEndian(size);
          if(!device.seek(at) || device.write(reinterpret_cast<const char*>(&size), 4) != 4 || !device.seek(end))
            throw QString(shortText).arg(0).arg(4);
        }
      } catch(const std::bad_alloc&) {
        throw QString("Could not compress the voxel data (out of memory)");
      }
      // A cancel throws out of the save. The QSaveFile of StackSave::run() is then never
      // committed, and the file that was there before stays.
      advanceOrCancel(int(i));
    }
  } else {
    for(quint64 i = 0; i < n; ++i)
      writeExact(device, bytes + i * PieceBytes, qint64(PieceBytes), PieceShort);
    writeExact(device, bytes + n * PieceBytes, qint64(count - n * PieceBytes), FinalShort);
  }
  progressAdvance(0, 1000);
}

// ---------------------------------------------------------------------------------------------
// Open

StackOpen::StackOpen(const Process& parent) : Process(parent)
{
  setName("Stack/System/Open");
  setDesc("Open a stack from a known 3D image format");
  setIcon(QIcon(":/images/open.png"));
  // The parameters are looked up by these texts, here and in readIntoNamedStore(), so a name
  // changed in one place must be changed in the others.
  addParm("Stack", "The stack number to load", "");
  addParm("Store", "The store to load into", "");
  addParm("File Name", "Filename of stack to load", "");
}

StackOpen::~StackOpen() = default;

bool StackOpen::initialize(QWidget* parent)
{
  // The stack is the one named, else the current one, else a new name, so the dialog shows a
  // usable name even when no stack is loaded.
  QString stackName = parm("Stack");
  if(stackName.isEmpty())
    stackName = currentStackName();
  if(stackName.isEmpty())
    stackName = nextStackName();
  QString storeName = parm("Store");
  Store* store = nullptr;
  // When the stack does not exist yet, `store` stays null and the store name stays as it was
  // given, possibly empty.
  if(Stack* stack = getStack(stackName, CurrentStack)) {
    if(storeName.isEmpty())
      storeName = stack->currentStoreName();
    if(storeName.isEmpty())
      storeName = stack->nextStoreName();
    store = stack->getStore(storeName, Stack::CurrentStore);
  }
  QString fileName = parm("File Name");
  if(fileName.isEmpty() && store)
    fileName = store->file();
  // Set before the test for a window, so that a run without one also gets the file taken from the
  // store. The stack and store names are written back only from an accepted dialog.
  setParm("File Name", fileName);
  if(!parent)
    return true;

  QDialog dialog(parent);
  Ui::OpenStackDialog ui;
  ui.setupUi(&dialog);
  // selectStackFile() reaches the dialog through these two members while exec() runs. They point
  // at local objects, so both must be null again before this method returns.
  _dialog = &dialog;
  _ui = &ui;
  connect(ui.SelectStackFile, &QPushButton::clicked, this, &StackOpen::selectStackFile);
  ui.StackName->setText(stackName);
  ui.StoreName->setText(storeName);
  ui.StackFile->setText(fileName);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    setParm("File Name", ui.StackFile->text());
    setParm("Stack", ui.StackName->text());
    setParm("Store", ui.StoreName->text());
  }
  _dialog = nullptr;
  _ui = nullptr;
  return accepted;
}

void StackOpen::selectStackFile()
{
  if(!_ui)
    return;
  const QString start = _ui->StackFile->text();
  const QStringList filters = {"All Stack files (*.vlts *.zrts *.inr *.tif *.tiff)", "Vexolith Stack files (*.vlts)",
                               "Zarentis Stack files (*.zrts)", "Inria Stack files (*.inr)",
                               "TIFF Stack Files (*.tif *.tiff)"};
  QString selected = filters[0];
  // The indices follow the order of `filters` above; moving an entry there means changing them
  // here. A name with another suffix keeps the filter for all stack files.
  if(hasSuffix(start, ".inr"))
    selected = filters[3];
  else if(hasSuffix(start, ".tif") || hasSuffix(start, ".tiff"))
    selected = filters[4];
  else if(hasSuffix(start, ".vlts"))
    selected = filters[1];
  else if(hasSuffix(start, ".zrts"))
    selected = filters[2];
  _lastFile = QFileDialog::getOpenFileName(_dialog, "Select stack file", start, filters.join(";;"), &selected);
  // A cancelled dialog returns an empty name, and the field then keeps its text.
  if(!_lastFile.isEmpty())
    _ui->StackFile->setText(_lastFile);
}

bool StackOpen::run() { return readIntoNamedStore(*this); }

bool StackOpen::run(Stack& stack, Store& store, QString fileName)
{
  if(fileName.isEmpty())
    throw QString("%1::run File name empty").arg(name());
  actingFile(fileName, false);
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    throw QString("StackOpen::Error:Cannot open input file - '%1'").arg(fileName);
  progressStart(QString("Loading Stack %1:%2").arg(stack.name(), store.name()), 0, false);
  // commit() fills the list through the loaders and the status below reads it. Names from an
  // earlier run of this same object must not show up again.
  _emptied.clear();

  FloatMapping floats;
  if(hasSuffix(fileName, ".vlts") || hasSuffix(fileName, ".zrts")) {
    // Five bytes are read but four compared; the fifth is the separator before the version number.
    // A file with fewer than five bytes goes the way of files without a signature.
    char magic[5];
    const qint64 got = file.read(magic, 5);
    if(got == 5 && (std::memcmp(magic, "VLTS", 4) == 0 || std::memcmp(magic, "ZRTS", 4) == 0)) {
      const QList<int> version = extractVersion(file);
      if(version.size() != 2) {
        QStringList parts;
        for(int v : version)
          parts << QString::number(v);
        throw QString("StackOpen::Error:Invalid file version format (%1), expected: MAJOR.MINOR").arg(parts.join("."));
      }
      if(version[0] != 1 || version[1] < 0 || version[1] > 3)
        throw QString("StackOpen::Error:Unsupported file version %1.%2, versions 1.0 to 1.3 can be read")
          .arg(version[0])
          .arg(version[1]);
      bool ok = true;
      // Versions 1.0 and 1.1 carry no origin, so the stack is centred after them. From 1.2 on the
      // origin comes from the file, and centring would throw it away.
      switch(version[1]) {
      case 0:
        ok = loadVLTS_1_0(file, stack, store);
        stack.center();
        break;
      case 1:
        ok = loadVLTS_1_1(file, stack, store);
        stack.center();
        break;
      case 2:
        ok = loadVLTS_1_2(file, stack, store);
        break;
      default:
        ok = loadVLTS_1_3(file, stack, store);
      }
      if(!ok)
        return false;
    } else {
      // Without a signature the file is taken as the oldest form, one compressed block from the
      // first byte on, so the bytes read for the test must be given back.
      file.seek(0);
      if(!loadVLTS_0(file, stack, store))
        return false;
      stack.center();
    }
  } else if(hasSuffix(fileName, ".inr")) {
    file.close();
    CImgVolume volume = cimgLoadInr(fileName);
    StackContents contents;
    contents.size = volume.size;
    contents.step = widened(volume.voxelSize);
    contents.voxels.swap(volume.voxels);
    floats = volume.floats;
    _emptied = commit(*this, fileName, stack, store, contents);
    stack.center();
  } else if(hasSuffix(fileName, ".tif") || hasSuffix(fileName, ".tiff")) {
    file.close();
    // The image is read into a buffer of its own, so a failed load leaves the store's voxels
    // untouched.
    HostVector<ushort> voxels;
    Image3D image(voxels, stack.size(), narrowed(stack.step()), false);
    QString reason;
    if(!loadTIFFImage(fileName, image, true, &reason))
      return setErrorMessage(QString("Error, cannot load TIFF file %1: %2").arg(fileName, reason));
    floats = image.floats;
    StackContents contents;
    contents.size = image.size;
    contents.step = widened(image.step);
    // The flag is applied even when it is false, so a signal TIFF opened over a label store clears
    // the store's flag. The .inr branch leaves the flag alone.
    contents.hasLabels = true;
    contents.labels = image.labels;
    contents.voxels.swap(voxels);
    _emptied = commit(*this, fileName, stack, store, contents);
    stack.center();
  } else
    throw QString("StackOpen::Error:Invalid file type - %1").arg(fileName);

  // Needs the final label flag and voxels, so it comes after the loaders, including the byte
  // exchange they make for older label stores.
  setHighestLabel(stack, store);
  // Compared before setFile() replaces the old name. Absolute paths let "a.tif" and "./a.tif"
  // differ less often than plain text would; the result decides whether the transfer function
  // below is dropped.
  const bool anotherFile = QFileInfo(store.file()).absoluteFilePath() != QFileInfo(fileName).absoluteFilePath();
  // Only now, so that a failed open never points the store at a file it does not hold.
  store.setFile(fileName);
  setReadMapping(store, floats, fileName);
  store.changed();
  store.markSaved();
  // A map set for another file's values does not fit these; one set for this file (by a view
  // that names it, or by the user before opening it again) stays.
  if(anotherFile)
    store.unsetTransferFct();
  setStatus(loadedStatus(stack, store, floats) + emptiedText(_emptied));
  return true;
}

// Version 1.x: from 1.1 a label flag, from 1.2 the origin; label stores of 1.1 and 1.2 were stored
// with their bytes exchanged.
bool StackOpen::loadVLTS_1(QIODevice& device, Stack& stack, Store& store, int minor)
{
  // The label byte and the origin stand before the size in the file, so they are read first and in
  // this order; readBody() then takes what all 1.x versions share.
  StackContents contents;
  if(minor >= 1) {
    contents.hasLabels = true;
    contents.labels = readField<quint8>(device) != 0;
  }
  if(minor >= 2) {
    contents.hasOrigin = true;
    contents.origin = widened(readFloats(device));
  }
  readBody(device, stack.name(), contents);
  _emptied = commit(*this, deviceFile(device), stack, store, contents);
  // Works in place on voxels that commit() has just handed to the store, so it must follow it. A
  // label 1 stored as 0x0100 reads as 256 and becomes 1 again. Version 1.0 has no flag, so its
  // voxels stay as read.
  if(contents.labels && minor < 3)
    StackSwapBytes(*this).run(store, store);
  return true;
}

bool StackOpen::loadVLTS_1_0(QIODevice& device, Stack& stack, Store& store) { return loadVLTS_1(device, stack, store, 0); }
bool StackOpen::loadVLTS_1_1(QIODevice& device, Stack& stack, Store& store) { return loadVLTS_1(device, stack, store, 1); }
bool StackOpen::loadVLTS_1_2(QIODevice& device, Stack& stack, Store& store) { return loadVLTS_1(device, stack, store, 2); }
bool StackOpen::loadVLTS_1_3(QIODevice& device, Stack& stack, Store& store) { return loadVLTS_1(device, stack, store, 3); }

bool StackOpen::loadVLTS_0(QIODevice& device, Stack& stack, Store& store)
{
  const QString source = deviceFile(device);
  const QByteArray bytes = device.readAll();
  device.close();
  // A claim that cannot be true gives an empty block, just as a failed qUncompress() does, so both
  // end in the same error without a large allocation.
  const QByteArray block = plausibleBlock(bytes, quint64(INT_MAX)) ? qUncompress(bytes) : QByteArray();
  if(block.isEmpty())
    throw QString("Compressed data in stack file is corrupted");
  if(block.size() < 32)
    throw QString("Stack file too short for its header (%1 bytes)").arg(block.size());
  // The inflated header has fixed places: the offset of the voxels at byte 0, the three sizes at
  // 4, 8 and 12, the three steps at 16, 20 and 24, and the byte count at 28. It ends at 32, the
  // minimum tested above.
  auto field = [&](int offset) { return qFromLittleEndian<quint32>(block.constData() + offset); };
  const quint32 start = field(0);
  StackContents contents;
  for(size_t k = 0; k < 3; ++k) {
    contents.size[k] = field(4 + 4 * int(k));
    const quint32 bits = field(16 + 4 * int(k));
    float f;
    std::memcpy(&f, &bits, 4);
    contents.step[k] = f;
  }
  const quint32 count = field(28);
  size_t voxels = 0;
  if(!Stack::voxelCount(contents.size, voxels))
    throw QString("Stack size in stack file is too large (size = %1)").arg(sizeText(contents.size));
  // The header counts bytes and the stack voxels, two bytes each: 2000 bytes fit 10 x 10 x 10.
  if(count / 2 != voxels)
    throw QString("Datasize does not match dimensions in stack file");
  // `start` comes from the file. The sum is formed in 64 bits, so an offset near the 32-bit limit
  // cannot wrap around and pass; the memcpy() below relies on this test.
  if(quint64(start) + quint64(voxels) * 2 > quint64(block.size()))
    throw QString("Stack file holds less voxel data than its header announces");
  contents.voxels.resize(voxels);
  std::memcpy(contents.voxels.data(), block.constData() + start, voxels * 2);
  _emptied = commit(*this, source, stack, store, contents);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Save

StackSave::StackSave(const Process& parent) : Process(parent)
{
  setName("Stack/System/Save");
  setDesc("Save a stack into a known 3D image format");
  setIcon(QIcon(":/images/save.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("File Name", "The file name to save", "");
  addParm("Compression", "Compression level (0-9)", "5");
}

bool StackSave::initialize(QWidget* parent)
{
  Stack* stack = getStack(parm("Stack"), CurrentStack);
  Store* store = stack ? stack->getStore(parm("Store"), Stack::CurrentStore) : nullptr;
  QString fileName = parm("File Name");
  if(fileName.isEmpty() && store)
    fileName = store->file();
  // Without a window nobody can be asked for the name.
  if(fileName.isEmpty() && !parent) {
    if(!stack)
      return setErrorMessage(QString("%1::initialize No current stack or bad stack name: %2").arg(name(), parm("Stack")));
    if(!store)
      return setErrorMessage(QString("%1::initialize No current store or bad store name: %2").arg(name(), parm("Store")));
    return setErrorMessage(
      QString("%1::initialize Store %2 of %3 has no file: give a file name").arg(name(), store->name(), stack->name()));
  }
  // These kinds can be read but not written here, so the proposal becomes a .vlts file beside
  // them: "scan.zrts" gives "scan.vlts". The numbers cut off are the suffix lengths with the dot.
  if(hasSuffix(fileName, ".txt"))
    fileName = fileName.left(fileName.size() - 4) + ".vlts";
  else if(hasSuffix(fileName, ".zrts"))
    fileName = fileName.left(fileName.size() - 5) + ".vlts";

  const QStringList filters = {"Vexolith Stack files (*.vlts)", "Inria Stack files (*.inr)",
                               "TIFF Stack files (*.tif *.tiff)"};
  QString selected = filters[0];
  if(hasSuffix(fileName, ".inr"))
    selected = filters[1];
  else if(hasSuffix(fileName, ".tif") || hasSuffix(fileName, ".tiff"))
    selected = filters[2];
  // Without a window `selected` keeps the filter worked out from the name's own suffix, and the
  // code below then treats both cases alike.
  if(parent)
    fileName = QFileDialog::getSaveFileName(parent, "Select stack file", fileName, filters.join(";;"), &selected);
  if(fileName.isEmpty())
    return false;

  // The chosen filter decides the format, not the typed suffix. "a.tif" typed under the first
  // filter becomes "a.tif.vlts", and without a window a name with an unknown suffix gets ".vlts"
  // added as well.
  if(selected == filters[1]) {
    if(!hasSuffix(fileName, ".inr"))
      fileName += ".inr";
  } else if(selected == filters[2]) {
    if(!hasSuffix(fileName, ".tif") && !hasSuffix(fileName, ".tiff"))
      fileName += ".tif";
  } else if(!hasSuffix(fileName, ".vlts"))
    fileName += ".vlts";
  setParm("File Name", fileName);
  // Over the window the user decides a save that loses the file's values; without one the run
  // refuses it.
  _agreed.clear();
  const QString question = parent && store ? replaceValuesQuestion(*store, fileName) : QString();
  if(!question.isEmpty()) {
    if(QMessageBox::question(parent, "Save Stack", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
       != QMessageBox::Yes)
      return false;
    // The consent is tied to this name. run() compares it with the file it is about to write, so a
    // changed "File Name" does not inherit it.
    _agreed = fileName;
  }
  return true;
}

bool StackSave::run()
{
  Stack* stack = getStack(parm("Stack"), CurrentStack);
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), parm("Stack"));
  Store* store = stack->getStore(parm("Store"), Stack::CurrentStore);
  if(!store)
    throw QString("%1::run No current store or bad store name: %2").arg(name(), parm("Store"));
  return run(*stack, *store, parm("File Name"), compressionLevel());
}

int StackSave::compressionLevel() const
{
  // An empty parameter means no compression instead of going through the number conversion. The
  // range is limited later, in writeStackFile().
  return parm("Compression").trimmed().isEmpty() ? 0 : parmInt("Compression");
}

namespace {

// Whether the two names give one file, also through a link or another path to it.
bool sameFile(const QString& a, const QString& b)
{
  // Equal absolute paths answer at once, also for files that do not exist. Otherwise stat()
  // follows links, and two names are one file when device and inode agree; if either cannot be
  // examined the answer is no.
  if(QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())
    return true;
  struct stat x, y;
  return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0
         && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool tiffName(const QString& name) { return hasSuffix(name, ".tif") || hasSuffix(name, ".tiff"); }

// The save would go over the file the store's values were read from.
bool overValuesFile(const FloatMapping& floats, const QString& fileName)
{
  // The target must exist: when the source was removed or moved away, no values are left at that
  // name that a save could destroy.
  return !floats.source.isEmpty() && QFileInfo::exists(fileName) && sameFile(fileName, floats.source);
}

// Each voxel's level gives back the value the file held for it: kept whole numbers, or levels that
// hold one value each, and every value not finite on a level of its own.
bool levelsGiveValues(const FloatMapping& floats)
{
  return floats.keepsNonFinite() && (floats.wholeNumbers || (floats.levels && floats.sharedLevels == 0));
}

}

// Returns an empty text when the save loses nothing. Otherwise it is a sentence without its full
// stop, which run() ends with advice and replaceValuesQuestion() with a question.
QString StackSave::lostValuesText(const Store& store, const QString& fileName)
{
  const FloatMapping& floats = store.floatMapping();
  if(fileName.isEmpty())
    return QString();
  const bool over = overValuesFile(floats, fileName);
  // Levels saved without their values still come from the file of those values.
  if(!floats.mapped && !floats.wholeNumbers)
    return over ? QString("Store %1/%2 holds 16-bit levels of the %3 voxels of '%4'. A save writes 16-bit voxels: "
                          "it would replace the file's values with those levels")
                    .arg(store.stack() ? store.stack()->name() : QString(), store.name(), floats.voxels, fileName)
                : QString();
  // Whole numbers kept as they are lose only the values that were not finite.
  if(floats.wholeNumbers && floats.nonFinite == 0)
    return QString();
  // A TIFF holds the values themselves.
  if(tiffName(fileName) && (!over || levelsGiveValues(floats)))
    return QString();
  const QString source = over ? fileName : floats.source;
  QString text = QString("Store %1/%2 holds the %3")
                   .arg(store.stack() ? store.stack()->name() : QString(), store.name(), floats.text());
  if(!source.isEmpty())
    text += QString(" of '%1'").arg(source);
  // A TIFF gets this far only when it would go over its own source and its levels cannot give back
  // every value. A TIFF under another name was let through above, because the source keeps its
  // values.
  if(tiffName(fileName))
    return text + ". A save writes one value for each level: it would replace the file's values that share a level, "
                  "or are not finite, with the level's value";
  if(over)
    return text + ". A save writes 16-bit voxels: it would replace the file's values with those levels";
  const HostVector<ushort>& v = store.data();
  // For an empty store both iterators equal end() and must not be read, hence the test of
  // v.empty() before they are used.
  const auto range = std::minmax_element(v.begin(), v.end());
  const QString levels =
    v.empty() ? QString("the levels") : QString("the levels %1 to %2").arg(*range.first).arg(*range.second);
  return text + QString(". A save writes 16-bit voxels: '%1' would hold %2, not the values").arg(fileName, levels);
}

QString StackSave::replaceValuesQuestion(const Store& store, const QString& fileName)
{
  const QString lost = lostValuesText(store, fileName);
  if(lost.isEmpty())
    return lost;
  // The source is not touched in this case. What is asked is whether the user wants a file of bare
  // levels under the new name.
  if(!overValuesFile(store.floatMapping(), fileName))
    return QString("%1.\n\nSave the levels to '%2'?").arg(lost, fileName);
  const FloatMapping& floats = store.floatMapping();
  // A TIFF written from a store with a mapping or kept whole numbers receives values, so the
  // question says so; in the other cases the file receives the levels themselves.
  const char* question = tiffName(fileName) && (floats.mapped || floats.wholeNumbers)
                           ? "%1.\n\nReplace '%2' with the levels' values?"
                           : "%1.\n\nReplace '%2' with the levels?";
  // Both texts go in with a single arg() call. `lost` contains a file name, and a "%2" inside it
  // would be replaced if the second text were put in by a call of its own.
  return QString(question).arg(lost, fileName);
}

bool StackSave::run(const Stack& stack, Store& store, const QString& fileName, int compressionLevel)
{
  if(fileName.isEmpty())
    return setErrorMessage("Error, trying to save a stack with an empty fileName.");
  // The consent is read and cleared together, so it covers one run, even when that run fails
  // further down. The next save over the same file has to be asked about again.
  const bool agreed = !_agreed.isEmpty() && sameFile(_agreed, fileName);
  _agreed.clear();
  const QString lost = lostValuesText(store, fileName);
  const bool values = store.floatMapping().mapped || store.floatMapping().wholeNumbers;
  const char* instead = tiffName(fileName) || !values ? "Save the store to another file"
                                                      : "Save the store to a TIFF file, which holds the values";
  if(!lost.isEmpty() && !agreed)
    return setErrorMessage(QString("%1::run %2. %3").arg(name(), lost, instead));
  actingFile(fileName, false);
  // Worked out before writing. If `fileName` is another hard link to the source, replacing it
  // separates the two names, and the same test would fail afterwards.
  const bool overSource = overValuesFile(store.floatMapping(), fileName);
  const bool vlts = hasSuffix(fileName, ".vlts");
  const bool inr = hasSuffix(fileName, ".inr");
  const bool tiff = tiffName(fileName);
  if(!vlts && !inr && !tiff)
    throw QString("Invalid file type %1").arg(fileName);
  checkStoreMatches(stack, store, name());

  progressStart(QString("Saving stack %1:%2").arg(stack.name(), store.name()), 0, true);
  if(vlts) {
    // Written to a temporary file that replaces the old one only when complete.
    QSaveFile file(fileName);
    if(!file.open(QIODevice::WriteOnly))
      throw QString("Cannot open output file - %1").arg(fileName);
    writeStackFile(file, stack, store, compressionLevel);
    if(!file.commit())
      throw QString("Could not write data to file %1: %2").arg(fileName, file.errorString());
  } else if(inr) {
    ReplacingFile file(fileName);
    if(!file.open())
      throw QString("Cannot open output file - %1").arg(fileName);
    QString error;
    // The writer gets the temporary name, while the messages use the name the user gave. The old
    // file is replaced only by the commit() below.
    if(!cimgSaveInr(file.fileName(), store.data().data(), stack.size(), narrowed(stack.step()), &error))
      throw QString("Could not write data to file %1: %2").arg(fileName, error);
    if(!file.commit())
      throw QString("Cannot open output file - %1").arg(fileName);
  } else {
    // The TIFF writer replaces the file only once it is complete.
    Image3D image(store.data(), stack.size(), narrowed(stack.step()), store.labels());
    image.floats = store.floatMapping();
    QString error;
    if(!saveTIFFImage(fileName, image, &error))
      return setErrorMessage(QString("Error, cannot save TIFF file %1: %2").arg(fileName, error));
  }

  // The mapping now tells what the file holds: a TIFF the levels' values, one value a level; other
  // files the levels themselves. The file the values were read from stays their source while the
  // levels cannot give its values back, so that a save over it is refused as before this one.
  FloatMapping floats = store.floatMapping();
  // The store held bare levels already. A save over their source has removed the last copy of the
  // values, so the source is forgotten; a save elsewhere changes nothing about it.
  if(!floats.mapped && !floats.wholeNumbers) {
    if(overSource)
      floats = FloatMapping();
  } else if(!tiff) {
    // Kept whole numbers without values not finite are their levels: nothing of the file is lost.
    FloatMapping levels;
    levels.voxels = floats.voxels;
    // With the source kept, lostValuesText() goes on warning about a save over that file, and
    // `voxels` is carried along because its message names the kind. After an agreed save over the
    // source there is nothing left to guard.
    if(!overSource && !(floats.wholeNumbers && floats.nonFinite == 0))
      levels.source = floats.source;
    floats = levels;
  } else if(overSource || levelsGiveValues(floats)) {
    // The TIFF now is the file of the values. It holds one value for each level, so no level is
    // shared any more from its point of view.
    floats.source = QFileInfo(fileName).absoluteFilePath();
    floats.sharedLevels = 0;
    // Values that were not finite were written as the value of their level, so the new source has
    // none of them.
    if(!floats.keepsNonFinite())
      floats.nonFinite = 0;
  }
  store.setFloatMapping(floats);
  store.setFile(stripCurrentDir(fileName));
  store.markSaved();
  setStatus(QString("Saved Stack %1 size: %2, voxel size: %3").arg(store.file(), sizeText(stack.size()),
                                                                      stepText(stack.step())));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Import and export of images

StackImport::StackImport(const Process& parent) : Process(parent)
{
  setName("Stack/System/Import");
  setDesc("Import a stack");
  setIcon(QIcon(":/images/open.png"));
  addParm("Stack", "The stack name number to load", "");
  addParm("Store", "The store name load", "");
  addParm("File Name", "Filename of stack to load", "");
  addParm("Auto Scale", "Auto scale the stack on loading", "Yes", booleanChoice());
}

bool StackImport::initialize(QWidget* parent)
{
  Store* store = nullptr;
  if(Stack* stack = getStack(parm("Stack"), CurrentStack))
    store = stack->getStore(parm("Store"), Stack::CurrentStore);
  QString fileName = parm("File Name");
  const bool wasEmpty = fileName.isEmpty();
  if(wasEmpty && store)
    fileName = store->file();
  // Over a window the store's file is only where the dialog starts, and the user still chooses.
  // Without a window that file is imported itself, and a given "File Name" is never asked about.
  if(parent && wasEmpty)
    fileName = QFileDialog::getOpenFileName(parent, "Select stack file", fileName, "All image files (*.*)");
  if(fileName.isEmpty())
    return false;
  setParm("File Name", fileName);
  return true;
}

bool StackImport::run() { return readIntoNamedStore(*this); }

bool StackImport::run(Stack& stack, Store& store, QString fileName)
{
  if(fileName.isEmpty())
    throw QString("%1:run File name empty.").arg(name());
  // Opened to find out early that the file can be read; the readers below are given the name and
  // not this object.
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    throw QString("%1::run Cannot open input file: %2").arg(name(), fileName);

  StackContents contents;
  FloatMapping floats;
  // `floats` keeps its initial state for this format, so no mapping is recorded and the voxels may
  // be stretched below.
  if(hasSuffix(fileName, ".cimg")) {
    CImgVolume volume = cimgLoadCImg(fileName);
    contents.size = volume.size;
    contents.step = widened(volume.voxelSize);
    contents.voxels.swap(volume.voxels);
  } else {
    Image3D image(contents.voxels, Vector<3, unsigned>(0u, 0u, 0u), Vector<3, float>(1.0f, 1.0f, 1.0f), false);
    QString reason;
    if(!loadImage(fileName, image, true, &reason))
      return setErrorMessage(QString("%1::run Cannot read image file %2: %3").arg(name(), fileName, reason));
    contents.size = image.size;
    contents.step = widened(image.step);
    contents.hasOrigin = true;
    contents.origin = widened(image.origin);
    floats = image.floats;
  }
  const QStringList emptied = commit(*this, fileName, stack, store, contents);
  stack.center();
  actingFile(fileName, false);
  store.setFile(fileName);
  store.changed();

  // Voxels read through a float mapping stand for the file's values at the levels the mapping
  // gave them: stretched, they would no longer.
  HostVector<ushort>& data = store.data();
  if(!data.empty() && !floats.mapped && !floats.wholeNumbers && stringToBool(parm("Auto Scale"))) {
    const auto range = std::minmax_element(data.begin(), data.end());
    // Copied before the loop, because the iterators point at voxels that the loop overwrites.
    const double lo = *range.first, hi = *range.second;
    // With a range of 100 to 300, a voxel of 200 becomes 100 / 200 * 65535 = 32767.5 and is cut to
    // 32767. A volume of one value is left alone, as it would divide by 0, and so is one that
    // already spans the full range.
    if(lo < hi && !(lo == 0 && hi == 65535))
      for(ushort& v : data)
        v = ushort((double(v) - lo) / (hi - lo) * 65535.0);
  }
  setReadMapping(store, floats, fileName);
  store.markSaved();
  setStatus(loadedStatus(stack, store, floats) + emptiedText(emptied));
  return true;
}

StackExport::StackExport(const Process& parent) : Process(parent)
{
  setName("Stack/System/Export");
  setDesc("Export a stack into an image sequence.");
  setIcon(QIcon(":/images/save.png"));
  addParm("Stack", "The name of the stack to export, empty for current", "");
  addParm("Store", "The name of the store to export, empty for current", "");
  addParm("Filename", "Name of the export file", "");
  addParm("Type", "Export format, if not CImg Auto it will be deduced from file extension", "CImg Auto",
          supportedImageWriteFormats());
  addParm("Gen Spacing",
          "If true, a voxelspacing.txt file is also written beside the images, for easy import into an external "
          "volume viewer",
          "No", booleanChoice());
  addParm("Num Digits",
          "Number of digits to use to generate the file numbering. If 0, it will use an optimal number of digits.",
          "0");
}

StackExport::~StackExport() = default;

bool StackExport::initialize(QWidget* parent)
{
  Store* store = nullptr;
  if(Stack* stack = getStack(parm("Stack"), CurrentStack))
    store = stack->getStore(parm("Store"), Stack::CurrentStore);
  QString fileName = parm("Filename");
  if(fileName.isEmpty() && store)
    fileName = store->file();
  setParm("Filename", fileName);
  if(!parent)
    return true;

  QDialog dialog(parent);
  Ui::ExportStackDialog ui;
  ui.setupUi(&dialog);
  _dialog = &dialog;
  _ui = &ui;
  connect(ui.SelectImageFile, &QPushButton::clicked, this, &StackExport::selectImageFile);
  // Connected before the items are added: filling an empty box selects its first item and so
  // already calls setImageType(). `_ui` is set above for that reason.
  connect(ui.ImageType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int index) { setImageType(_ui ? _ui->ImageType->itemText(index) : QString()); });
  ui.ImageType->addItems(supportedImageWriteFormats());
  ui.generateVoxelSpacing->setChecked(stringToBool(parm("Gen Spacing")));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    // The box is filled from this same list, so its index finds the format. An index of -1 gives
    // an empty text, which run() refuses.
    setParm("Type", supportedImageWriteFormats().value(ui.ImageType->currentIndex()));
    setParm("Filename", ui.ImageFile->text());
    setParm("Gen Spacing", ui.generateVoxelSpacing->isChecked() ? "Yes" : "No");
    setParm("Num Digits", QString::number(ui.nbDigits->value()));
  }
  _dialog = nullptr;
  _ui = nullptr;
  return accepted;
}

void StackExport::selectImageFile()
{
  if(!_ui)
    return;
  QStringList filters;
  for(const QString& format : supportedImageWriteFormats())
    filters << (format == "CImg Auto" ? QString("CImg Auto (*.*)")
                                      : QString("%1 images (*.%2 *.%1)").arg(format.toUpper(), format.toLower()));
  QString chosen;
  QString answer = QFileDialog::getSaveFileName(_dialog, "Filename to export to", _ui->ImageFile->text(),
                                                filters.join(";;"), &chosen);
  if(answer.isEmpty())
    return;
  // `filters` was built in the order of the formats, so the position of the filter is that of the
  // format in the box. A change of index calls setImageType(), which edits the file field; the
  // setText() at the end then puts the full answer there.
  _ui->ImageType->setCurrentIndex(filters.indexOf(chosen));
  if(!chosen.startsWith("CImg Auto")) {
    // The format is the first word of the filter: "PNG images (*.png *.PNG)" gives ".png". A name
    // that already ends in it, in either case, is left as it is.
    const QString extension = "." + chosen.section(' ', 0, 0).toLower();
    if(!answer.endsWith(extension, Qt::CaseInsensitive))
      answer += extension;
  }
  _ui->ImageFile->setText(answer);
}

void StackExport::setImageType(const QString& type)
{
  if(!_ui || type.startsWith("CImg Auto"))
    return;
  QString text = _ui->ImageFile->text();
  // "scan.tif" with the type PNG becomes "scan.png", and "scan" without a dot becomes "scan.png"
  // too.
  const int dot = text.lastIndexOf('.');
  if(dot >= 0)
    text = text.left(dot + 1) + type.toLower();
  else
    text += "." + type.toLower();
  _ui->ImageFile->setText(text);
}

bool StackExport::run()
{
  Stack* stack = getStack(parm("Stack"), CurrentStack);
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), parm("Stack"));
  Store* store = stack->getStore(parm("Store"), Stack::CurrentStore);
  if(!store)
    throw QString("%1::run No current store or bad store name: %2").arg(name(), parm("Store"));
  QString fileName = parm("Filename");
  if(fileName.isEmpty())
    fileName = store->file();
  if(fileName.isEmpty())
    return setErrorMessage("Error, fileName provided is empty");
  const QString type = parm("Type");
  if(type.isEmpty())
    return setErrorMessage("Error, type provided is empty");
  // An empty field counts as 0, the value that leaves the number of digits to the writer.
  const unsigned digits = parm("Num Digits").trimmed().isEmpty() ? 0u : parmUInt("Num Digits");
  if(digits > 10)
    return setErrorMessage("Error, the number of digits must be <= 10");
  return run(*stack, *store, fileName, type, digits, stringToBool(parm("Gen Spacing")));
}

bool StackExport::run(const Stack& stack, Store& store, const QString& fileName, const QString& type,
                      unsigned numDigits, bool genSpacing)
{
  actingFile(fileName, false);
  checkStoreMatches(stack, store, name());
  Image3D image(store.data(), stack.size(), narrowed(stack.step()), false);
  QString error;
  if(!saveImage(fileName, image, type, numDigits, &error))
    return setErrorMessage(QString("Error, cannot export the stack: %1").arg(error));
  if(!genSpacing)
    return true;
  // Written after the images, so it appears only when they were saved. The name is fixed, so a
  // second export into the same directory replaces the file.
  const QString spacing = QFileInfo(fileName).absoluteDir().filePath("voxelspacing.txt");
  QFile file(spacing);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    return setErrorMessage(QString("Error, cannot open file '%1' for writing.").arg(spacing));
  QTextStream out(&file);
  const Vector<3, double>& step = stack.step();
  out << "x " << QString::number(step[0], 'g', 6) << "\n"
      << "y " << QString::number(step[1], 'g', 6) << "\n"
      << "z " << QString::number(step[2], 'g', 6) << "\n";
  out.flush();
  // The text passes through the stream's buffer and then the file's. Both are flushed before the
  // result is judged, since a full disk may show only when the bytes really go out.
  if(out.status() != QTextStream::Ok || !file.flush())
    return setErrorMessage(QString("Error, cannot write file '%1'.").arg(spacing));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Image series

StackImportSeries::StackImportSeries(const Process& parent) : Process(parent), _imageSize(512u, 512u, 0u)
{
  setName("Stack/System/Import Series");
  setDesc("Import stack from a series of images");
  setIcon(QIcon(":/images/open.png"));
  addParm("Stack", "Stack to import", "");
  addParm("Store", "Store to import", "");
  addParm("X Step", "Size of voxels in X", "1.0");
  addParm("Y Step", "Size of voxels in Y", "1.0");
  addParm("Z Step", "Size of voxels in Z", "1.0");
  addParm("Brightness", "Amount to scale signal in stack", "1.0");
  addParm("Profile File", "Name of file to save image list", "");
}

StackImportSeries::~StackImportSeries() = default;

bool StackImportSeries::initialize(QWidget* parent)
{
  Store* store = nullptr;
  if(Stack* stack = getStack(parm("Stack"), CurrentStack))
    store = stack->getStore(parm("Store"), Stack::CurrentStore);
  const Vector<3, double> step(parmDouble("X Step"), parmDouble("Y Step"), parmDouble("Z Step"));
  const double brightness = parmDouble("Brightness");
  QString profile = parm("Profile File");
  // run() leaves the profile's name as the store's file, so a .txt there leads back to the list
  // the store was imported from.
  if(profile.isEmpty() && store && hasSuffix(store->file(), ".txt"))
    profile = store->file();
  if(!parent)
    return true;

  QDialog dialog(parent);
  Ui::LoadStackDialog ui;
  ui.setupUi(&dialog);
  _dialog = &dialog;
  _ui = &ui;
  connect(ui.AddFiles, &QPushButton::clicked, this, QOverload<>::of(&StackImportSeries::addFiles));
  connect(ui.RemoveFiles, &QPushButton::clicked, this, &StackImportSeries::removeFiles);
  // The empty name makes loadProfile() ask the user for the file.
  connect(ui.LoadProfile, &QPushButton::clicked, this, [this] { loadProfile(QString()); });
  connect(ui.SaveProfile, &QPushButton::clicked, this, QOverload<>::of(&StackImportSeries::saveProfile));
  connect(ui.FilterFiles, &QPushButton::clicked, this, &StackImportSeries::filterFiles);
  connect(ui.SortAscending, &QPushButton::clicked, this, [this] { sortAscending(true); });
  connect(ui.SortDescending, &QPushButton::clicked, this, &StackImportSeries::sortDescending);
  connect(ui.ImageFiles, &FileListWidget::filesDropped, this,
          QOverload<const QStringList&>::of(&StackImportSeries::addFiles));
  connect(ui.OKCancel, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(ui.OKCancel, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The list starts empty, so the depth is 0; width and height are replaced by those of the first
  // image added or of a profile.
  setImageSize(Vector<3, unsigned>(512u, 512u, 0u));
  setImageResolution(step);
  ui.Brightness->setValue(brightness);
  ui.ImageFiles->clear();
  if(!profile.isEmpty()) {
    // Comes after the parameters were put into the fields, so that the step and brightness of the
    // profile replace them.
    loadProfile(profile);
    _profileFile = profile;
  }

  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    const Vector<3, double> chosen = imageResolution();
    setParm("X Step", QString::number(chosen[0], 'g', 6));
    setParm("Y Step", QString::number(chosen[1], 'g', 6));
    setParm("Z Step", QString::number(chosen[2], 'g', 6));
    setParm("Brightness", QString::number(ui.Brightness->value(), 'g', 6));
    setParm("Profile File", _profileFile);
    // The list reaches run() through this member and not through a parameter. A run without a
    // profile therefore depends on this object having been through the dialog.
    _imageFiles.clear();
    for(int i = 0; i < ui.ImageFiles->count(); ++i)
      _imageFiles << ui.ImageFiles->item(i)->text();
  }
  _dialog = nullptr;
  _ui = nullptr;
  return accepted;
}

bool StackImportSeries::run()
{
  // The stack and store, made when missing, stay only when the series is read.
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Stack* stack = target.stack();
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), parm("Stack"));
  OutputStore output(*stack, parm("Store"), 0);
  const Vector<3, double> step(parmDouble("X Step"), parmDouble("Y Step"), parmDouble("Z Step"));
  if(!run(*stack, *output.store(), step, parmDouble("Brightness"), parm("Profile File")))
    return false;
  target.keep();
  output.keep();
  return true;
}

bool StackImportSeries::run(Stack& stack, Store& store, Vector<3, double> step, double brightness, QString profileFile)
{
  if(!profileFile.isEmpty()) {
    // Needed only for the call: the dimensions are taken from the first image further down. Step,
    // brightness and the list from the profile do replace what the caller passed.
    Vector<3, unsigned> size;
    // A profile named but not usable would import whatever list this process still holds.
    if(!loadProfile(profileFile, size, step, brightness, _imageFiles))
      return setErrorMessage(QString("%1::run Cannot read the series profile '%2'").arg(name(), profileFile));
    actingFile(profileFile, false);
  }
  if(_imageFiles.isEmpty())
    return setErrorMessage(QString("%1::run No image files to import").arg(name()));
  const QString fault = placementFault(step, nullptr);
  if(!fault.isEmpty())
    return setErrorMessage(QString("%1::run %2").arg(name(), fault));

  const Vector<2, unsigned> first = cimgImageSize(absoluteFilePath(_imageFiles.front()));
  // Width and height come from the first image and the depth is the number of files: 40 files that
  // start with one of 512 x 512 give 512 x 512 x 40. The order of the list is the order of the
  // slices.
  const Vector<3, unsigned> size(first[0], first[1], unsigned(_imageFiles.size()));
  size_t count = 0;
  if(!Stack::voxelCount(size, count))
    return setErrorMessage(QString("%1::run Stack too large: %2").arg(name(), sizeText(size)));

  const QString text = QString("Loading stack %1:%2").arg(stack.name(), store.name());
  setStatus(text);
  progressStart(text, _imageFiles.size(), true);

  // The slices are read into a volume of their own, which the store takes once all were read.
  StackContents contents;
  contents.size = size;
  contents.step = step;
  contents.voxels.resize(count);
  Image3D image(contents.voxels, size, narrowed(step), false);
  // The range starts reversed, so that the first intensity read replaces both ends. One image
  // object serves all slices, which lets the range run over the whole series.
  image.minc = 65535;
  image.maxc = 0;
  image.brightness = float(brightness);
  for(int z = 0; z < _imageFiles.size(); ++z) {
    const QString& entry = _imageFiles[z];
    image.plane = unsigned(z);
    QString reason;
    // Returning here, or cancelling below, happens before commit(), so the store keeps its old
    // voxels however many slices were read.
    if(!loadImage(absoluteFilePath(entry), image, false, &reason))
      return setErrorMessage(QString("Cannot read image from file '%1': %2").arg(entry, reason));
    setStatus(QString("Read File: %1").arg(entry));
    if(!progressAdvance(z + 1, 1000))
      userCancel();
  }
  if(image.maxc > 65535)
    std::cerr << "WARNING: max intensity:" << image.maxc << ", clipped at:" << 65535 << std::endl;
  else
    std::cerr << _imageFiles.size() << " of " << _imageFiles.size() << " files,read intensity range:" << image.minc
              << "-" << image.maxc << std::endl;

  const QStringList emptied =
    commit(*this, profileFile.isEmpty() ? _imageFiles.front() : profileFile, stack, store, contents);
  // Without a profile this is an empty name, since no single file holds the series.
  store.setFile(profileFile);
  stack.center();
  store.changed();
  store.markSaved();
  if(!emptied.isEmpty())
    setStatus(QString("Loaded stack %1:%2, size %3").arg(stack.name(), store.name(), sizeText(size))
              + emptiedText(emptied));
  return true;
}

bool StackImportSeries::loadProfile(QString fileName, Vector<3, unsigned>& size, Vector<3, double>& step,
                                    double& brightness, QStringList& files)
{
  const QString path = absoluteFilePath(fileName);
  if(!QFileInfo(path).exists())
    return false;
  Parms parms(path, 1);
  const bool hasX = parms("Stack", "SizeX", size[0]);
  const bool hasY = parms("Stack", "SizeY", size[1]);
  bool valid = hasX && hasY;
  double zScale = 0;
  // Three spellings of the step are tried in turn: one for each axis, a shared one for X and Y
  // with a separate Z, and last the ratio "ZScale". With "StepX" present, a missing Y or Z leaves
  // the value the caller passed in.
  if(parms("Stack", "StepX", step[0])) {
    parms("Stack", "StepY", step[1]);
    parms("Stack", "StepZ", step[2]);
  } else if(parms("Stack", "StepXY", step[0]) && parms("Stack", "StepZ", step[2]))
    step[1] = step[0];
  else if(parms("Stack", "ZScale", zScale) && zScale > 0) {
    // Such profiles assume a Z step of 0.5 um.
    step[2] = 0.5;
    // A ZScale of 2 gives 0.25 um in X and Y. The test for a value above 0 keeps this division
    // from failing.
    step[0] = step[1] = 0.5 / zScale;
  } else {
    step[1] = step[0];
    valid = false;
  }
  if(!parms("Stack", "Brightness", brightness))
    valid = false;
  // `files` is touched only past this point, so a bad profile leaves the caller's list as it was.
  // Size, step and brightness may already be partly overwritten when false is returned.
  if(!valid) {
    std::cerr << "loadStack::Error:Cannot read parameter file:" << fileName << std::endl;
    return false;
  }
  files.clear();
  parms.all("Stack", "ImageFile", files);
  // The depth is counted from the entries, so a profile needs no field for it and cannot
  // contradict its own list.
  size[2] = unsigned(files.size());
  return true;
}

void StackImportSeries::setImageSize(Vector<3, unsigned> size)
{
  _imageSize = size;
  if(_ui)
    _ui->SizeXY->setText(QString("(%1,%2,%3)").arg(size[0]).arg(size[1]).arg(size[2]));
}

Vector<3, double> StackImportSeries::imageResolution() const
{
  if(!_ui)
    return Vector<3, double>();
  return Vector<3, double>(_ui->StepX->value(), _ui->StepY->value(), _ui->StepZ->value());
}

void StackImportSeries::setImageResolution(Vector<3, double> step)
{
  if(!_ui)
    return;
  _ui->StepX->setValue(step[0]);
  _ui->StepY->setValue(step[1]);
  _ui->StepZ->setValue(step[2]);
}

void StackImportSeries::addFiles()
{
  if(!_ui)
    return;
  const QStringList files =
    QFileDialog::getOpenFileNames(_dialog, "Select stack image files ", currentPath(), "Any files (*.*)");
  if(!files.isEmpty())
    addFiles(files);
}

void StackImportSeries::addFiles(const QStringList& files)
{
  if(!_ui || files.isEmpty())
    return;
  unsigned width = _imageSize[0], height = _imageSize[1];
  // Only the first image put into an empty list is opened, to fill in the size and step. Files
  // added later are not looked at here, so one of another size goes unnoticed until the import.
  if(_ui->ImageFiles->count() == 0) {
    Image3D probe;
    // The step in the dialog goes in as the starting value, and whatever the probe holds after
    // loading is written back to the fields.
    probe.step = narrowed(imageResolution());
    QString reason;
    if(!loadImage(absoluteFilePath(files.front()), probe, false, &reason)) {
      QMessageBox::critical(_dialog, "Error reading image",
                            QString("Error, cannot read image from '%1': %2").arg(files.front(), reason));
      // An unreadable first image keeps the whole selection out of the list, also the files after
      // it.
      return;
    }
    width = probe.size[0];
    height = probe.size[1];
    setStatus(QString("Loaded first image: size = %1x%2").arg(width).arg(height));
    setImageSize(Vector<3, unsigned>(width, height, 0u));
    setImageResolution(widened(probe.step));
  }
  _ui->ImageFiles->addItems(files);
  setImageSize(Vector<3, unsigned>(width, height, unsigned(_ui->ImageFiles->count())));
}

void StackImportSeries::removeFiles()
{
  if(!_ui)
    return;
  // Deleting a list item takes it out of its widget, so the count used in the next line is already
  // the new one.
  qDeleteAll(_ui->ImageFiles->selectedItems());
  setImageSize(Vector<3, unsigned>(_imageSize[0], _imageSize[1], unsigned(_ui->ImageFiles->count())));
}

void StackImportSeries::filterFiles()
{
  if(!_ui)
    return;
  const QString filter = _ui->FilterText->text();
  // Runs from the last row to the first because taking a row out moves the later ones up.
  // takeItem() hands the item over, hence the delete. An empty filter is contained in every name
  // and removes nothing.
  for(int i = _ui->ImageFiles->count() - 1; i >= 0; --i)
    if(!_ui->ImageFiles->item(i)->text().contains(filter, Qt::CaseSensitive))
      delete _ui->ImageFiles->takeItem(i);
  setImageSize(Vector<3, unsigned>(_imageSize[0], _imageSize[1], unsigned(_ui->ImageFiles->count())));
}

void StackImportSeries::sortAscending(bool ascending)
{
  // The items compare as text, so "img10" comes before "img2". The resulting order is that of the
  // slices, so numbers without leading zeros put slices in the wrong place.
  if(_ui)
    _ui->ImageFiles->sortItems(ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void StackImportSeries::sortDescending() { sortAscending(false); }

void StackImportSeries::loadProfile(QString fileName)
{
  if(!_ui)
    return;
  if(fileName.isEmpty()) {
    fileName = QFileDialog::getOpenFileName(_dialog, "Select profile file to open", _profileFile, "Text files (*.txt)");
    if(fileName.isEmpty())
      return;
  }
  Vector<3, unsigned> size;
  Vector<3, double> step;
  double brightness = 0;
  // Size, step and brightness go through locals, and `_imageFiles` is changed only on success, so
  // an unreadable profile leaves the dialog as it was.
  if(!loadProfile(fileName, size, step, brightness, _imageFiles))
    return;
  setImageSize(size);
  setImageResolution(step);
  _ui->Brightness->setValue(brightness);
  _ui->ImageFiles->clear();
  _ui->ImageFiles->addItems(_imageFiles);
  _profileFile = fileName;
}

void StackImportSeries::saveProfile()
{
  if(!_ui)
    return;
  const QString fileName =
    QFileDialog::getSaveFileName(_dialog, "Select file to save profile for ", _profileFile, "Text files (*.txt)");
  if(!fileName.isEmpty())
    saveProfile(fileName);
}

void StackImportSeries::saveProfile(QString fileName)
{
  if(!_ui)
    return;
  // The case matters here, unlike elsewhere: "list.TXT" becomes "list.TXT.txt".
  if(!fileName.endsWith(".txt", Qt::CaseSensitive))
    fileName += ".txt";
  QSaveFile file(fileName);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::cerr << "loadStackSaveProfile::Error:Cannot open output file:" << fileName << std::endl;
    return;
  }
  actingFile(fileName, false);
  const Vector<3, double> step = imageResolution();
  QTextStream out(&file);
  // The section and key names are those that the reading loadProfile() looks for, so they must be
  // changed together. The depth is left out because it is counted from the ImageFile lines.
  out << "[Stack]" << "\n";
  out << "SizeX: " << _imageSize[0] << "\n";
  out << "SizeY: " << _imageSize[1] << "\n";
  out << "StepX: " << step[0] << "\n";
  out << "StepY: " << step[1] << "\n";
  out << "StepZ: " << step[2] << "\n";
  out << "Brightness: " << _ui->Brightness->value() << "\n";
  for(int i = 0; i < _ui->ImageFiles->count(); ++i)
    out << "ImageFile: " << stripCurrentDir(_ui->ImageFiles->item(i)->text()) << "\n";
  out.flush();
  // The stream must have handed everything over before commit() puts the new file in place.
  // Without a commit the QSaveFile drops its data and an older profile stays.
  if(out.status() != QTextStream::Ok || !file.commit()) {
    std::cerr << "loadStackSaveProfile::Error:Cannot open output file:" << fileName << std::endl;
    return;
  }
  _profileFile = fileName;
  setStatus(QString("Saving profile, file: %1").arg(fileName));
}

// ---- Stack and store management ---------------------------------------------------------

namespace {

// A Yes/No question; true only for Yes.
bool confirmed(QWidget* parent, const QString& title, const QString& text)
{
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The rename dialog preset with `name`; the text it was accepted with, or empty.
QString askNewName(QWidget* parent, const QString& title, const QString& name)
{
  QDialog dialog(parent);
  Ui_RenameDlg form;
  form.setupUi(&dialog);
  dialog.setWindowTitle(title);
  form.newName->setText(name);
  // A cancelled dialog and an emptied field look the same to the caller, which takes both as "do
  // not rename".
  return dialog.exec() == QDialog::Accepted ? form.newName->text() : QString();
}

// The initialize of the processes that delete a stack or its stores: "Stack" pinned to the stack
// found, then the question.
bool pinStackAndAsk(Process& p, QWidget* parent, const QString& title, const QString& question)
{
  Stack* stack = p.getStack(p.parm("Stack"), Process::CurrentStack);
  if(!stack)
    throw QString("%1::initialize Stack name empty and no current stack").arg(p.name());
  // The name is fixed before the question is put, so run() works on the stack the user was asked
  // about even if another one becomes current.
  p.setParm("Stack", stack->name());
  // Without a window nobody is asked, and the deletion counts as agreed.
  return !parent || confirmed(parent, title, question.arg(stack->name()));
}

// The names the GUI must give the store processes.
void requireNames(const Process& p, bool store)
{
  if(p.parm("Stack").isEmpty())
    throw QString("%1::initialize Stack name empty").arg(p.name());
  if(store && p.parm("Store").isEmpty())
    throw QString("%1::initialize Store name empty").arg(p.name());
}

// The initialize of the rename processes: the dialog asks for `newParm` unless it is set.
bool askForNewName(Process& p, QWidget* parent, const QString& title, const QString& oldParm, const QString& newParm)
{
  // A new name given beforehand is used without a dialog; otherwise the dialog starts with the old
  // name.
  if(!p.parm(newParm).isEmpty())
    return true;
  const QString chosen = askNewName(parent, title, p.parm(oldParm));
  if(chosen.isEmpty())
    return false;
  p.setParm(newParm, chosen);
  return true;
}

}

ClearStack::ClearStack(const Process& parent) : Process(parent)
{
  setName("Stack/System/Clear Stack");
  setDesc("Clear a stack");
  setIcon(QIcon(":/images/ClearStack.png"));
  addParm("Stack", "Stack to clear, empty for current", "");
  addParm("Store", "Store to clear, empty for current", "");
  addParm("Fill Value", "Value to clear voxels to", "0");
}

bool ClearStack::run()
{
  Store& store = parmStore(parmStack());
  bool ok = false;
  const qulonglong value = parm("Fill Value").toULongLong(&ok, 10);
  // A text that is not a whole number fills with 0, and a larger one is cut, so "70000" fills with
  // 65535.
  return run(store, ok ? unsigned(std::min<qulonglong>(value, 65535)) : 0u);
}

bool ClearStack::run(Store& store, unsigned value)
{
  // Comes before the fill, which covers only the voxels the buffer has at that moment.
  store.allocate();
  std::fill(store.data().begin(), store.data().end(), ushort(std::min(value, 65535u)));
  store.changed();
  // The file named before no longer holds what the store does, so the store must not go on
  // pointing at it.
  store.setFile();
  store.setFloatMapping(FloatMapping());  // The fill value: no value of any file.
  return true;
}

SetCurrentStack::SetCurrentStack(const Process& parent) : Process(parent)
{
  setName("Stack/System/Set Current Stack");
  setDesc("Change the current stack and mesh. Needed for scripts.");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack to set", "");
  addParm("Store", "The store to set", "");
}

bool SetCurrentStack::run() { return setCurrentStack(parm("Stack"), parm("Store")); }

DeleteStack::DeleteStack(const Process& parent) : Process(parent)
{
  setName("Stack/System/Delete Stack");
  setDesc("Delete a stack including all the stores and meshes");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack to delete", "");
}

bool DeleteStack::initialize(QWidget* parent)
{
  return pinStackAndAsk(*this, parent, "Delete Stack", "Are you sure you want to delete stack: %1?");
}

bool DeleteStack::run()
{
  const QString stack = parm("Stack");
  // An empty name is not taken as the current stack here; that step belongs to initialize(), which
  // pins the name. A run that skips it has to name the stack.
  if(!stacks().contains(stack))
    return setErrorMessage(QString("%1::run No stack named '%2'").arg(name(), stack));
  if(!deleteStack(stack))
    return setErrorMessage(QString("%1::run Stack %2 was not deleted").arg(name(), stack));
  return true;
}

ResetStack::ResetStack(const Process& parent) : Process(parent)
{
  setName("Stack/System/Reset Stack");
  setDesc("Delete all the stores for a stack");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack name of the stores to delete", "");
}

bool ResetStack::initialize(QWidget* parent)
{
  return pinStackAndAsk(*this, parent, "Reset Stack", "Are you sure you want to delete all the stores for stack: %1?");
}

bool ResetStack::run()
{
  // Passes no CurrentStack flag, unlike initialize(), which has already turned an empty name into
  // that of the current stack.
  Stack* stack = getStack(parm("Stack"), 0);
  if(!stack)
    throw QString("%1::run Unable to get stack: %2").arg(name(), parm("Stack"));
  // keys() returns a list of its own, so deleting stores does not disturb the loop.
  for(const QString& store : stack->stores().keys())
    stack->deleteStore(store);
  return true;
}

RenameStack::RenameStack(const Process& parent) : Process(parent)
{
  setName("Stack/System/Rename Stack");
  setDesc("Rename a stack");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack to rename", "");
  addParm("New Stack", "The new stack name", "");
}

bool RenameStack::initialize(QWidget* parent)
{
  // Without a window the names are left to run(), which makes the same check on "Stack" and one on
  // "New Stack".
  if(!parent)
    return true;
  requireNames(*this, false);
  return askForNewName(*this, parent, "Rename Stack", "Stack", "New Stack");
}

bool RenameStack::run()
{
  requireNames(*this, false);
  if(parm("New Stack").isEmpty())
    throw QString("%1::initialize New stack name empty").arg(name());
  const QString stack = parm("Stack"), newName = parm("New Stack");
  if(!stacks().contains(stack))
    return setErrorMessage(QString("%1::run No stack named '%2'").arg(name(), stack));
  // Renaming a stack to its present name is let through, as the name found is then its own and not
  // a clash.
  if(stack != newName && stacks().contains(newName))
    return setErrorMessage(QString("%1::run There is a stack named '%2' already").arg(name(), newName));
  if(!renameStack(stack, newName))
    return setErrorMessage(QString("%1::run Stack %2 was not renamed to '%3'").arg(name(), stack, newName));
  return true;
}

DeleteStore::DeleteStore(const Process& parent) : Process(parent)
{
  setName("Stack/System/Delete Store");
  setDesc("Delete a store");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack of the store to delete", "");
  addParm("Store", "The store to delete", "");
}

bool DeleteStore::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  // Over a window both names must be given, while a run without one leaves the lookup to
  // parmStack() and parmStore().
  requireNames(*this, true);
  return confirmed(parent, "Delete Store",
                   QString("Are you sure you want to delete store %1 of stack %2?").arg(parm("Store"), parm("Stack")));
}

bool DeleteStore::run()
{
  Stack& stack = parmStack();
  return stack.deleteStore(parmStore(stack).name());
}

RenameStore::RenameStore(const Process& parent) : Process(parent)
{
  setName("Stack/System/Rename Store");
  setDesc("Rename a store");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "The stack of the store to rename", "");
  addParm("Store", "The store to rename", "");
  addParm("New Store", "The new store name", "");
}

bool RenameStore::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  requireNames(*this, true);
  return askForNewName(*this, parent, "Rename Store", "Store", "New Store");
}

bool RenameStore::run()
{
  Stack& stack = parmStack();
  // The old name is read from the store that was found and not from the parameter, so the rename
  // concerns exactly that store.
  const QString oldName = parmStore(stack).name(), newName = parm("New Store");
  if(newName.isEmpty())
    return setErrorMessage(QString("%1::run New store name empty").arg(name()));
  if(!stack.renameStore(oldName, newName))
    return setErrorMessage(
      QString("%1::run Stack %2 has a store named '%3' already").arg(name(), stack.name(), newName));
  return true;
}

VLT_REGISTER_PROCESS(StackImportSeries);
VLT_REGISTER_PROCESS(StackOpen);
VLT_REGISTER_PROCESS(StackImport);
VLT_REGISTER_PROCESS(StackSave);
VLT_REGISTER_PROCESS(StackExport);
VLT_REGISTER_PROCESS(ClearStack);
VLT_REGISTER_PROCESS(SetCurrentStack);
VLT_REGISTER_PROCESS(DeleteStack);
VLT_REGISTER_PROCESS(ResetStack);
VLT_REGISTER_PROCESS(RenameStack);
VLT_REGISTER_PROCESS(DeleteStore);
VLT_REGISTER_PROCESS(RenameStore);

}
