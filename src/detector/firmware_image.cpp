// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "detector/firmware_image.h"

#include "base/data_paths.h"
#include "detector/intel_hex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <bitset>

namespace quarvel {

namespace {

// Every 24-bit word takes four bytes in the HEX file. The image's bytes hold the pages in
// FirmwarePageAddresses order, then the configuration words; with 64-word pages that is 20 × 256 +
// 6 × 4 = 5144 bytes.
constexpr int WordHexBytes = 4;
constexpr int PageHexBytes = PageWords * WordHexBytes;
constexpr int ImageHexBytes = FirmwarePageCount * PageHexBytes + FirmwareConfigCount * WordHexBytes;

// Index of the byte at `address` in the image's HEX bytes, or -1 when the
// address lies outside the image.
int imageByteIndex(std::uint32_t address)
{
    // A HEX byte address is twice the program address. For byte address 0x1004 the loop stops at
    // page 8 (program 0x800, byte start 0x1000) and returns 8 × PageHexBytes + 4.
    for (int p = 0; p < FirmwarePageCount; ++p) {
        const std::uint64_t start = 2ull * FirmwarePageAddresses[p];
        if (address >= start && address < start + PageHexBytes)
            return p * PageHexBytes + static_cast<int>(address - start);
    }
    // Configuration word c follows all pages: byte address 0x1F00008 is program 0xF80004, so c is
    // 1 and the index is FirmwarePageCount × PageHexBytes + 4.
    for (int c = 0; c < FirmwareConfigCount; ++c) {
        const std::uint64_t start = 2ull * FirmwareConfigAddresses[c];
        if (address >= start && address < start + WordHexBytes)
            return FirmwarePageCount * PageHexBytes + c * WordHexBytes +
                   static_cast<int>(address - start);
    }
    // Gaps between the page ranges, such as program 0x400 to 0x7FF, fall through to here.
    return -1;
}

std::uint32_t littleEndianWord(const std::array<std::uint8_t, ImageHexBytes>& bytes, int at)
{
    // Low byte first: the bytes 12 34 56 00 give 0x563412.
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
           (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

QString hexAddress(std::uint64_t a)
{
    // Upper-case and at least three digits: 0x80 shows as 0x080, while 0xF80000 stays 0xF80000.
    return QStringLiteral("0x") +
           QString::number(a, 16).toUpper().rightJustified(3, QLatin1Char('0'));
}

} // namespace

FirmwareImage TestFirmwareImage()
{
    FirmwareImage image;
    for (int p = 0; p < FirmwarePageCount; ++p) {
        FirmwarePage& page = image.pages[p];
        page.address = FirmwarePageAddresses[p];
        for (int k = 0; k < PageWords; ++k) {
            // Every byte of the 40-bit word differs from page to page and word
            // to word, so a swapped byte or word shows in what was written.
            const std::uint64_t a = page.address + 2u * static_cast<unsigned>(k);
            // Bits 32 to 39 hold 0x10 plus the page number, bits 24 to 31 the low byte of the
            // program address, and the low 24 bits a masked multiple of that address.
            page.words[k] = (std::uint64_t{0x10u + static_cast<unsigned>(p)} << 32) |
                            ((a * 0x9E3779u) & 0xFFFFFFu) | (std::uint64_t{a & 0xFFu} << 24);
        }
    }
    image.configAddresses = FirmwareConfigAddresses;
    image.configValues = {0x00CF7F, 0x00E7A3, 0x0000C7, 0x000063, 0x0000DF, 0x00FFF7};
    return image;
}

FirmwareFileResult FirmwareImageFromIntelHex(QByteArrayView text)
{
    // given marks each byte a record has set; a byte given again is accepted only with the same
    // value.
    std::array<std::uint8_t, ImageHexBytes> bytes{};
    std::bitset<ImageHexBytes> given;
    const QString problem =
        IntelHexReader::read(text, [&](std::uint32_t address, QByteArrayView data) -> QString {
            for (qsizetype i = 0; i < data.size(); ++i) {
                // A record at byte address 0x1000 with four data bytes covers 0x1000 to 0x1003,
                // each mapped on its own.
                const std::uint32_t at = address + static_cast<std::uint32_t>(i);
                const int index = imageByteIndex(at);
                // Any byte outside the pages and configuration words, for example at program
                // address 0x400, rejects the whole file.
                if (index < 0)
                    return QStringLiteral("data at byte address %1 lie outside the detector's "
                                          "firmware pages.")
                        .arg(hexAddress(at));
                const auto b = static_cast<std::uint8_t>(data[i]);
                if (given.test(index) && bytes[index] != b)
                    return QStringLiteral("byte address %1 is given twice with different values.")
                        .arg(hexAddress(at));
                bytes[index] = b;
                given.set(index);
            }
            return {};
        });
    if (!problem.isEmpty())
        return {std::nullopt, problem};
    // Every byte must be given: the first page missing any byte is named by its program address,
    // and only then are the configuration words checked.
    for (int p = 0; p < FirmwarePageCount; ++p) {
        for (int i = 0; i < PageHexBytes; ++i)
            if (!given.test(p * PageHexBytes + i))
                return {std::nullopt,
                        QStringLiteral("The file leaves out part of the page at program "
                                       "address %1.")
                            .arg(hexAddress(FirmwarePageAddresses[p]))};
    }
    for (int c = 0; c < FirmwareConfigCount; ++c) {
        for (int i = 0; i < WordHexBytes; ++i)
            if (!given.test(FirmwarePageCount * PageHexBytes + c * WordHexBytes + i))
                return {std::nullopt,
                        QStringLiteral("The file leaves out the configuration word at %1.")
                            .arg(hexAddress(FirmwareConfigAddresses[c]))};
    }

    // The controller's instruction and configuration words have 24 bits; the
    // HEX file pads each to four bytes with a zero. Any other fourth byte
    // means a file made for another kind of chip.
    const auto fourthByteProblem = [&](int at, std::uint32_t programAddress) {
        // A zero fourth byte is the padding; bytes 12 34 56 01, for example, are rejected.
        if (bytes[at + 3] == 0)
            return QString();
        return QStringLiteral("The word at program address %1 has a fourth byte other than 0: "
                              "the file is for another kind of chip.")
            .arg(hexAddress(programAddress));
    };
    // Pages are checked before configuration words and in ascending order, so the message names
    // the lowest page word with a bad fourth byte.
    for (int p = 0; p < FirmwarePageCount; ++p) {
        for (int k = 0; k < PageWords; ++k) {
            const QString wrong = fourthByteProblem(p * PageHexBytes + k * WordHexBytes,
                                                    FirmwarePageAddresses[p] + 2u * k);
            if (!wrong.isEmpty())
                return {std::nullopt, wrong};
        }
    }
    for (int c = 0; c < FirmwareConfigCount; ++c) {
        const QString wrong = fourthByteProblem(FirmwarePageCount * PageHexBytes + c * WordHexBytes,
                                                FirmwareConfigAddresses[c]);
        if (!wrong.isEmpty())
            return {std::nullopt, wrong};
    }

    // With every check passed, the words are assembled from the same byte layout imageByteIndex
    // filled.
    FirmwareImage image;
    for (int p = 0; p < FirmwarePageCount; ++p) {
        image.pages[p].address = FirmwarePageAddresses[p];
        for (int k = 0; k < PageWords; ++k)
            image.pages[p].words[k] = littleEndianWord(bytes, p * PageHexBytes + k * WordHexBytes);
    }
    image.configAddresses = FirmwareConfigAddresses;
    for (int c = 0; c < FirmwareConfigCount; ++c)
        image.configValues[c] =
            littleEndianWord(bytes, FirmwarePageCount * PageHexBytes + c * WordHexBytes);
    return {image, {}};
}

QStringList DefaultFirmwareFolders()
{
    // Folders are searched in this order; a standard data folder equal to one already listed is
    // not added again, so it is not searched twice.
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList folders = {exeDir + QStringLiteral("/firmware"),
                           InstalledDataDir(exeDir) + QStringLiteral("/firmware")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = data + QStringLiteral("/quarvel/firmware");
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

InstalledFirmware LoadInstalledFirmware(const QStringList& folders)
{
    constexpr int MaxFoldersShown = 6;
    // The first folder holding a file by that name decides: if that file cannot be used, later
    // folders are not tried.
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(FirmwareFileName);
        if (!QFileInfo(path).isFile())
            continue;
        const QString cannotUse =
            QStringLiteral("The detector firmware file cannot be used, so the detector "
                           "cannot be updated:\r%1\r%2\rNothing was written to the detector.");
        QFile file(path);
        // The size is checked before reading, and the read takes one byte more than MaxTextBytes,
        // so a file that grew past the limit is not passed on cut to exactly the limit.
        if (file.size() > IntelHexReader::MaxTextBytes || !file.open(QIODevice::ReadOnly))
            return {std::nullopt, path,
                    cannotUse.arg(QDir::toNativeSeparators(path),
                                  QStringLiteral("The file cannot be read or is too large."))};
        const FirmwareFileResult read =
            FirmwareImageFromIntelHex(file.read(IntelHexReader::MaxTextBytes + 1));
        if (!read.image)
            return {std::nullopt, path,
                    cannotUse.arg(QDir::toNativeSeparators(path), read.problem)};
        return {read.image, path, {}};
    }
    // Only the first six folders are named in the message; with an empty folder list it names
    // none.
    QStringList shown;
    for (const QString& folder : folders.mid(0, MaxFoldersShown))
        shown << QDir::toNativeSeparators(folder);
    return {std::nullopt,
            {},
            QStringLiteral("No detector firmware is installed with Quarvel, so the detector "
                           "cannot be updated.\rQuarvel looks for the file \"%1\" in:\r%2\r"
                           "Nothing was written to the detector.")
                .arg(FirmwareFileName, shown.join(QLatin1Char('\r')))};
}

} // namespace quarvel
