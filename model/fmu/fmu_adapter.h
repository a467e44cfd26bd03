/*
 * fmu_adapter.h - the FMU adapter library libteskfmu.so.
 *
 * The adapter presents one FMU (an FMI 2.0 or 3.0 unit, co-simulation or
 * model exchange) as a model library: it exports the ordinal table
 * MDL_ordinal_table of the model interface, with ordinals 2 and up bound
 * to the model runtime and to the adapter's own tables, which describe the
 * FMU that is open. Ordinal 1 is not MDL_get_version but the open function
 * below: the loader picks the adapter for a file ending in ".fmu", opens
 * the FMU through ordinal 1 and then binds ordinals 2..74 as for any model.
 * The adapter holds one FMU at a time.
 */
#ifndef TESK_FMU_ADAPTER_H
#define TESK_FMU_ADAPTER_H

/* File name of the adapter, found through the program's library path. */
#define TESK_FMU_LIBRARY "libteskfmu.so"

/* Ordinal 1 of the adapter. With a path: closes the FMU that was open,
   then opens the FMU file (unpacked once into the per-user cache, its
   model description read and its binary for this platform loaded) and
   returns 1; 0 with a one-line reason in `why` (at most why_size bytes,
   terminated) when the FMU is refused, leaving nothing open. With a null
   path: closes the open FMU, returns 1. */
typedef int (*tesk_fmu_open_fn)(const char *path, char *why, int why_size);

/* Interface version the adapter's model half answers (as MDL_get_version
   does for a model library). */
#define TESK_FMU_INTERFACE_VERSION 3

#endif
