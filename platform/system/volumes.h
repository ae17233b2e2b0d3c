// The mounted volumes a user browses, as the drive boxes list them.
#pragma once

#include <string>
#include <vector>

namespace kelmorite {

// The volumes a user browses, from the text of a mounts table (the format of
// /proc/self/mounts: source, mount point, type, options, ...; blanks and other
// bytes in the first two escaped as the kernel escapes them, \040 for a
// blank) and the user's home directory. Gives their mount points, sorted,
// each once, "/" always among them.
//
// Never listed: pseudo file systems (proc, sysfs, cgroup, cgroup2, devpts,
// devtmpfs, debugfs, tracefs, securityfs, pstore, bpf, mqueue, hugetlbfs,
// configfs, fusectl, binfmt_misc, autofs, efivarfs, rpc_pipefs, nsfs and the
// like). Of the others, a mount is listed when
//   - it is the nearest one that holds the home directory, or else when it
//     lies outside the system's trees (/proc, /sys, /dev, /run but for
//     /run/media, /snap) and
//   - its source is a block device (/dev/...: disks, partitions, removable
//     media, images), or its type is a network file system (nfs, nfs4, cifs,
//     smb3, smbfs, ncpfs, afs, ceph, glusterfs, lustre, davfs; through FUSE,
//     "fuse.NAME", these and sshfs, rclone, s3fs, ceph-fuse), or it lies where
//     a user keeps files: /tmp, /var/tmp, under /media, /mnt, /run/media or the
//     home directory (so a tmpfs, a FUSE or a shared folder there is listed,
//     the tmpfs of /run or /dev/shm is not).
// Lines with fewer than three fields or a mount point that is not absolute are
// skipped.
std::vector<std::string> browsableVolumes(const std::string& mountsText, const std::string& home);

// The browsable volumes (above) of /proc/self/mounts, for the user's home
// directory ($HOME when absolute, else the password database's).
std::vector<std::string> mountedVolumes();

// Of the volumes, the nearest that holds the directory: the longest mount
// point that is the directory or one of its parents; "/" when none is.
std::string nearestVolume(const std::vector<std::string>& volumes, const std::string& directory);

// The nearest of mountedVolumes() that holds the directory; a directory inside
// a mount that is not listed belongs to the listed volume above it.
std::string volumeOf(const std::string& directory);

}  // namespace kelmorite
