// Reading the PNG files of the driver's shots and of the page's saved picture
// into RGBA, an indexed picture through its palette: 8-bit indexed, RGB and
// RGBA, not interlaced (what the two writers make).
"use strict";
const fs = require("fs");
const zlib = require("zlib");

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function read_png(file) {
  const data = fs.readFileSync(file);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG`);
  let at = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
  const parts = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at), name = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (name === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (depth !== 8 || body[12] !== 0) throw new Error(`${file}: depth ${depth}, interlace ${body[12]}`);
    } else if (name === "PLTE") palette = body;
    else if (name === "IDAT") parts.push(body);
    at += 12 + length;
  }
  const channels = { 3: 1, 2: 3, 6: 4 }[type];
  if (!channels) throw new Error(`${file}: colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels, rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const v = line[x];
      rows[y * stride + x] = (filter === 0 ? v : filter === 1 ? v + a : filter === 2 ? v + b
        : filter === 3 ? v + ((a + b) >> 1) : v + paeth(a, b, c)) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    if (type === 3) {
      const k = rows[i];
      rgba[i * 4] = palette[k * 3];
      rgba[i * 4 + 1] = palette[k * 3 + 1];
      rgba[i * 4 + 2] = palette[k * 3 + 2];
      rgba[i * 4 + 3] = 255;
    } else {
      for (let c = 0; c < 3; c++) rgba[i * 4 + c] = rows[i * channels + c];
      rgba[i * 4 + 3] = channels === 4 ? rows[i * 4 + 3] : 255;
    }
  }
  return { width, height, rgba };
}

module.exports = { read_png };
