#pragma once

#include <QByteArray>

#include <unzip.h>

/// Reads the part `name` (matched with case) of an open zip into `bytes`;
/// false when it is missing, damaged or holds more than `maxBytes` once
/// inflated (the size the directory states may lie).
bool ReadZipPart(unzFile zip, const char* name, QByteArray& bytes, quint64 maxBytes);
