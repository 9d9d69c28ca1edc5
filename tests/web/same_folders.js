// node same_folders.js A B: the same file names in both folders, PNG pictures
// the same pixel for pixel through their palettes, other files byte for byte.
"use strict";
const fs = require("fs");
const path = require("path");
const { read_png } = require("./png_read.js");

const [a, b] = process.argv.slice(2);
const names = (dir) => fs.readdirSync(dir).sort();
const in_a = names(a), in_b = names(b);
let same = JSON.stringify(in_a) === JSON.stringify(in_b);
if (!same) console.error(`files: ${in_a.join(" ")} against ${in_b.join(" ")}`);
for (const name of in_a.filter((n) => in_b.includes(n))) {
  const fa = path.join(a, name), fb = path.join(b, name);
  let equal;
  if (name.endsWith(".png")) {
    const pa = read_png(fa), pb = read_png(fb);
    equal = pa.width === pb.width && pa.height === pb.height && Buffer.compare(pa.rgba, pb.rgba) === 0;
  } else {
    equal = Buffer.compare(fs.readFileSync(fa), fs.readFileSync(fb)) === 0 &&
      (fs.statSync(fa).mode & 0o777) === (fs.statSync(fb).mode & 0o777);
  }
  if (!equal) console.error(`${name} differs`);
  same = same && equal;
}
process.exit(same ? 0 : 1);
