// The file family of built-ins: binary and text files by number, files and
// folders, the file search, the pieces of a file name, the command line and
// the environment.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

// Frees every slot of both file tables and registers the family.
void InitFileFunctions();
// Connects the file layer to the game options, the project name and the
// shut-down that a restart on another game runs.
void FileFunctions_Link();
// Closes every open file, writing the written ones back (shut-down and tests).
void FileFunctions_CloseAll();
// Shut-down: the open files are closed, so what scripts wrote is kept.
void FINALIZE_Function_File();

BuiltinFunction F_FileBinOpen;
BuiltinFunction F_FileBinRewrite;
BuiltinFunction F_FileBinClose;
BuiltinFunction F_FileBinPosition;
BuiltinFunction F_FileBinSize;
BuiltinFunction F_FileBinSeek;
BuiltinFunction F_FileBinReadByte;
BuiltinFunction F_FileBinWriteByte;
BuiltinFunction F_FileTextSet;
BuiltinFunction F_FileTextOpenRead;
BuiltinFunction F_FileTextOpenWrite;
BuiltinFunction F_FileTextOpenAppend;
BuiltinFunction F_FileTextClose;
BuiltinFunction F_FileTextReadString;
BuiltinFunction F_FileTextReadReal;
BuiltinFunction F_FileTextReadLn;
BuiltinFunction F_FileTextEof;
BuiltinFunction F_FileTextEoln;
BuiltinFunction F_FileTextWriteString;
BuiltinFunction F_FileTextWriteReal;
BuiltinFunction F_FileTextWriteLn;
BuiltinFunction F_FileExists;
BuiltinFunction F_FileDelete;
BuiltinFunction F_FileRename;
BuiltinFunction F_FileCopy;
BuiltinFunction F_DirectoryExists;
BuiltinFunction F_DirectoryCreate;
BuiltinFunction F_DirectoryDelete;
BuiltinFunction F_FileFindFirst;
BuiltinFunction F_FileFindNext;
BuiltinFunction F_FileFindClose;
BuiltinFunction F_FileAttributes;
BuiltinFunction F_FilenameName;
BuiltinFunction F_FilenamePath;
BuiltinFunction F_FilenameDir;
BuiltinFunction F_FilenameDrive;
BuiltinFunction F_FilenameExt;
BuiltinFunction F_FilenameChangeExt;
BuiltinFunction F_ParameterCount;
BuiltinFunction F_ParameterString;
BuiltinFunction F_EnvironmentGetVariable;
