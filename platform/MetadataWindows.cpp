/*
 * Gives a finished copy its attributes and its source's write time through open handles, after
 * reducing the attributes to those a file can be given.
 */
#include "platform/MetadataWindows.h"

namespace quorvale {

DWORD SettableAttributes(DWORD attributes) {
    constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                FILE_ATTRIBUTE_SYSTEM;
    const DWORD settable = attributes & kSettable;
    // A 0 would tell the system to leave the attributes unchanged, so a file with none of these
    // gets NORMAL instead.
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

void Describe(HANDLE copy, DWORD attributes, HANDLE source) {
    FILE_BASIC_INFO sourceInfo{};
    if (!::GetFileInformationByHandleEx(source, FileBasicInfo, &sourceInfo, sizeof sourceInfo))
        return;
    // Times left at 0 are not changed, so the copy keeps its own creation and access times.
    FILE_BASIC_INFO info{};
    info.LastWriteTime = sourceInfo.LastWriteTime;
    info.FileAttributes = attributes;
    if (::SetFileInformationByHandle(copy, FileBasicInfo, &info, sizeof info))
        return;
    // A volume that keeps no attributes may keep the time alone (0 leaves the attributes be).
    info.FileAttributes = 0;
    ::SetFileInformationByHandle(copy, FileBasicInfo, &info, sizeof info);
}

} // namespace quorvale
