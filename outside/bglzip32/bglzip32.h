/*
 * bglzip32: the simulator's scenery decompression library.
 *
 * A compressed scenery file is the four bytes "KBZ1", the uncompressed size
 * as a little-endian uint32, then one zlib stream. Any other file is plain
 * scenery and is read by the caller itself.
 */
#ifndef KORVANE_BGLZIP32_H
#define KORVANE_BGLZIP32_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define BGLZIP_STDCALL __stdcall
#else
#define BGLZIP_STDCALL
#endif

#if defined(_WIN32)
#define BGLZIP_API __declspec(dllexport)
#else
#define BGLZIP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of FSGetUncompressedBGLData. */
enum {
    BGLZIP_OK = 0,             /* *buffer holds *size bytes of scenery */
    BGLZIP_NOT_COMPRESSED = 2, /* no buffer: read the file as it is */
    BGLZIP_DAMAGED = 3,        /* a buffer comes back: the stream is damaged */
    BGLZIP_NO_MEMORY = 8       /* a buffer comes back when even that fails: none */
};

#define BGLZIP_MAGIC "KBZ1"
#define BGLZIP_HEADER_SIZE 8

/* Decompresses the scenery file PATH. Every buffer that comes back, whatever
   the result, must be given back once with FSCompleteBGLOperation. */
BGLZIP_API int32_t BGLZIP_STDCALL FSGetUncompressedBGLData(const char* path, int32_t* size,
                                                         void** buffer);
/* Gives back a buffer of FSGetUncompressedBGLData. */
BGLZIP_API void BGLZIP_STDCALL FSCompleteBGLOperation(int32_t size, void* buffer);

#ifdef __cplusplus
}
#endif

#endif
