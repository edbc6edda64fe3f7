// Assets from the host application over JNI, as a phone reads them out of its package: the Java
// class org.stagekit.lib.StagekitAssets answers read(name) -> byte[] (null: no such asset) and
// exists(name) -> boolean, and ready() -> boolean says whether it has assets at all. On a phone
// the class wraps the AssetManager; in hosts/jvm it reads a folder or a zip.
//
// read() and exists() run on any thread (the picture preload's workers included): the class and
// its methods are looked up once, at install, and a thread that is not attached to the VM is
// attached on first use. A Java exception costs that request one "[jni]" line, written here on
// whatever thread met it, and the asset counts as missing (files adds no line of its own); never
// a crash.
#pragma once
#include "engine/core/asset_source.h"

namespace sk::jni {

/// Makes the host's reader the asset source when the class, its three methods and ready() are
/// there; otherwise keeps the current source, with one "[jni] ..." log line saying why.
/// Returns whether the host's reader was installed. Needs the VM (setVM) first.
bool installHostAssetSource();

}  // namespace sk::jni
