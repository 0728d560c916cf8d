// Comparing a browser's picture with Mesa's: the same frame of the same program, rasterised by
// two renderers (SwiftShader behind WebGL, llvmpipe behind OSMesa) that differ in detail: which
// pixel a line's edge or a point's rim covers, how a wide line's ends are cut, rounding of
// blended colours. So pictures are compared in cells of a few pixels, by their mean colours,
// and only the cells where either picture shows something count.
//
// An image is { width, height, data } with data RGBA bytes, top row first.

// The mean red, green and blue (0..1) of each cell × cell square; edge cells average what they hold.
export function cellMeans(image, cell) {
  const columns = Math.ceil(image.width / cell);
  const rows = Math.ceil(image.height / cell);
  const sums = new Float64Array(columns * rows * 3);
  const counts = new Float64Array(columns * rows);
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const at = (y * image.width + x) * 4;
      const c = Math.floor(y / cell) * columns + Math.floor(x / cell);
      sums[c * 3] += image.data[at];
      sums[c * 3 + 1] += image.data[at + 1];
      sums[c * 3 + 2] += image.data[at + 2];
      counts[c] += 1;
    }
  }
  const means = new Float64Array(columns * rows * 3);
  for (let c = 0; c < columns * rows; c++) {
    for (let k = 0; k < 3; k++) means[c * 3 + k] = sums[c * 3 + k] / counts[c] / 255;
  }
  return { columns, rows, means };
}

// How far the two pictures are apart: a cell differs when one of its mean channels differs by
// more than `threshold` (of full scale); `share` is the differing cells over the cells where
// either picture has a mean channel above `lit`. Sizes must agree.
export function compareImages(reference, candidate, { cell, threshold, lit }) {
  if (reference.width !== candidate.width || reference.height !== candidate.height) {
    throw new Error(`sizes differ: ${reference.width}×${reference.height} and ${candidate.width}×${candidate.height}`);
  }
  const a = cellMeans(reference, cell);
  const b = cellMeans(candidate, cell);
  let litCells = 0;
  let differing = 0;
  for (let c = 0; c < a.columns * a.rows; c++) {
    let brightest = 0;
    let difference = 0;
    for (let k = 0; k < 3; k++) {
      brightest = Math.max(brightest, a.means[c * 3 + k], b.means[c * 3 + k]);
      difference = Math.max(difference, Math.abs(a.means[c * 3 + k] - b.means[c * 3 + k]));
    }
    if (brightest <= lit) continue;
    litCells += 1;
    if (difference > threshold) differing += 1;
  }
  return { litCells, differing, share: litCells === 0 ? 0 : differing / litCells };
}

// Whether a pixel shows something: one channel above `lit` (of full scale).
function isLit(image, index, lit) {
  const at = index * 4;
  const limit = lit * 255;
  return image.data[at] > limit || image.data[at + 1] > limit || image.data[at + 2] > limit;
}

// The groups of lit pixels that touch (sides or corners), each as a list of pixel indices.
export function litGroups(image, lit) {
  const { width, height } = image;
  const seen = new Uint8Array(width * height);
  const groups = [];
  for (let start = 0; start < width * height; start++) {
    if (seen[start] || !isLit(image, start, lit)) continue;
    const group = [];
    const stack = [start];
    seen[start] = 1;
    while (stack.length) {
      const index = stack.pop();
      group.push(index);
      const x = index % width;
      const y = (index - x) / width;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const next = ny * width + nx;
          if (!seen[next] && isLit(image, next, lit)) {
            seen[next] = 1;
            stack.push(next);
          }
        }
      }
    }
    groups.push(group);
  }
  return groups;
}

// Whether test(other) holds for a pixel `other` within `reach` pixels of `index` (itself too).
function anyNearby({ width, height }, index, reach, test) {
  const x = index % width;
  const y = (index - x) / width;
  for (let dy = -reach; dy <= reach; dy++) {
    for (let dx = -reach; dx <= reach; dx++) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < width && ny < height && test(ny * width + nx)) return true;
    }
  }
  return false;
}

// The reference's dots (groups of lit pixels) that the candidate lacks: no lit pixel of the
// candidate lies within `reach` pixels of any of the dot's pixels.
export function missingDots(reference, candidate, { lit, reach }) {
  const near = (index) => anyNearby(reference, index, reach, (other) => isLit(candidate, other, lit));
  return litGroups(reference, lit).filter((group) => !group.some(near));
}

// Pixel by pixel, telling a pixel that rasterising moved from one drawn wrong. Of the pixels lit
// in either picture, `same` match where they stand (every channel within `threshold`);
// `displaced` do not, but each picture's pixel has a match within `reach` pixels in the other
// (an edge, a point's rim or a line's end one pixel off); the rest `differ`: a wrong colour, a
// primitive missing or extra, or another one in front. `share` is `differ` over the lit pixels.
export function comparePixels(reference, candidate, { threshold, lit, reach }) {
  if (reference.width !== candidate.width || reference.height !== candidate.height) {
    throw new Error(`sizes differ: ${reference.width}×${reference.height} and ${candidate.width}×${candidate.height}`);
  }
  const { width, height } = reference;
  const limit = threshold * 255;
  const alike = (a, ai, b, bi) => Math.abs(a.data[ai * 4] - b.data[bi * 4]) <= limit &&
    Math.abs(a.data[ai * 4 + 1] - b.data[bi * 4 + 1]) <= limit &&
    Math.abs(a.data[ai * 4 + 2] - b.data[bi * 4 + 2]) <= limit;
  const matchedNearby = (a, b, index) => anyNearby(a, index, reach, (other) => alike(a, index, b, other));
  let litPixels = 0;
  let same = 0;
  let displaced = 0;
  for (let index = 0; index < width * height; index++) {
    if (!isLit(reference, index, lit) && !isLit(candidate, index, lit)) continue;
    litPixels += 1;
    if (alike(reference, index, candidate, index)) same += 1;
    else if (matchedNearby(reference, candidate, index) && matchedNearby(candidate, reference, index)) displaced += 1;
  }
  const differ = litPixels - same - displaced;
  return { litPixels, same, displaced, differ, share: litPixels === 0 ? 0 : differ / litPixels };
}
