// The file family of built-ins: binary and text files by number, files and
// folders, the file search, the pieces of a file name, the command line and
// the environment.
#pragma once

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

void F_FileBinOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinRewrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinReadByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinWriteByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenAppend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadLn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEoln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteLn(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileRename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileAttributes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenamePath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDir(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDrive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameChangeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EnvironmentGetVariable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
