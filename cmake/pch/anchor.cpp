// The precompiled headers are built in the build of this empty file.
