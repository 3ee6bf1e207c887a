// A database on a network folder is refused for the embedded engine: the file systems told
// by statfs's f_type, and a local folder that is let through.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "plataforma/single_instance.h"

namespace {

TEST(BaseEnRed, NetworkFileSystemsByTheirMagicNumber) {
    struct Caso {
        unsigned long fType;
        const char* esperado;  // nullptr: a local file system
    };
    const Caso casos[] = {
        {0x6969, "NFS"},
        {0x517B, "SMB/CIFS"},                // smbfs
        {0xFF534D42, "SMB/CIFS"},            // cifs
        {0xFFFFFFFFFF534D42ul, "SMB/CIFS"},  // cifs, sign-extended
        {0xFE534D42, "SMB/CIFS"},            // smb2
        {0x65735546, "FUSE"},                // sshfs, glusterfs, a mounted share through fuse
        {0x01021997, "9P"},
        {0x00C36400, "Ceph"},
        {0x5346414F, "AFS"},
        {0xEF53, nullptr},      // ext2/3/4
        {0x58465342, nullptr},  // xfs
        {0x9123683E, nullptr},  // btrfs
        {0x01021994, nullptr},  // tmpfs
        {0x794C7630, nullptr},  // overlayfs
        {0x6969 + 1, nullptr},
        {0, nullptr},
    };
    for (const Caso& c : casos) {
        const char* nombre = sistemaDeRed(c.fType);
        if (!c.esperado)
            EXPECT_EQ(nombre, nullptr) << std::hex << c.fType;
        else
            EXPECT_STREQ(nombre, c.esperado) << std::hex << c.fType;
    }
}

TEST(BaseEnRed, LocalFolderIsLetThrough) {
    QTemporaryDir tmp(QDir::tempPath() + "/norvalia-red-XXXXXX");
    ASSERT_TRUE(tmp.isValid());
    // Before the database exists its folder is asked.
    EXPECT_TRUE(sistemaDeRedDe(tmp.filePath("norvalia.fdb")).isEmpty());
    EXPECT_TRUE(motivoBaseEnRed(tmp.filePath("norvalia.fdb")).isEmpty());
}

}  // namespace
