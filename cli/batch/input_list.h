// The inputs of a run of many: the operands, then the names a list gives,
// then only this shard's share of them.
#ifndef ZEM_CLI_INPUT_LIST_H
#define ZEM_CLI_INPUT_LIST_H

#include "options/run_options.h"

#include <string>
#include <vector>

// The operands' inputs followed by those of --inputs-from (one name a line,
// empty lines left out, or names ended by NUL bytes with --null; "-" reads
// standard input). False, with `reason` set, when the list cannot be read
// or names nothing at all.
bool ReadInputList(const RunOptions& run, std::vector<std::string>& inputs, std::string& reason);

// With --shard=K/N, the inputs at positions K, K+N, K+2N ... (counted from
// 1); all of them otherwise.
std::vector<std::string> ShardOf(const std::vector<std::string>& inputs, int shard, int shards);

#endif
