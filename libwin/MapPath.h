#pragma once
// File names of the map engine.
//
// Inside the engine a file name is a MapText in code page 1250, written the
// way map files and settings write it: a directory and a name joined by "\".
// The map sets were made on a file system that ignores letter case, so a
// child-map name stored in a map file ("PLANY\CENTRUM.MAP"), the layer style
// file derived from a map name ("centrum.LYR") or a picture name may differ in
// case from the file on disk. Every place that turns an engine file name into
// a file to open goes through MapPathLocal, and every place that puts a
// directory and a name together goes through MapPathJoin:
//
//     MapText child = MapPathJoin(mapDirectory, nameFromLinkObject);
//     MapFile f; f.Open(MapPathLocalBytes(child), MapFile::ReadOnly);
//
// MapPathLocal changes "\" into "/", decodes code page 1250 and then looks
// each part of the path up in its directory: the part itself when it exists,
// else the first entry (in name order) equal to it when letter case is
// ignored. A path with no such file comes back unchanged apart from the
// separators, so opening it fails in the usual way.

#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QString>

// dir + "\" + name; dir without a trailing separator (one is not doubled).
// An empty dir gives the name alone.
MapText MapPathJoin(const MapText &dir, const MapText &name);

// The file on this system that the engine file name means (see above).
QString MapPathLocal(const MapText &path);
// The same lookup for a name already decoded (a file name the user chose,
// kept in UTF-8 where the engine's own names are code page 1250).
QString MapPathFind(QString path);

// MapPathLocal in the file system's own encoding, for MapFile::Open.
QByteArray MapPathLocalBytes(const MapText &path);

// The engine file name of a path of this system (a map folder or file from
// the settings): code page 1250, as MapPathLocal reads it back. A character
// the code page cannot hold becomes '?', and the name then finds no file.
MapText MapPathText(const QString &path);
