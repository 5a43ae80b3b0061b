#!/usr/bin/python3
# Outside checks of the mesh segmentation. Reads JSON on standard input, prints JSON.
#   watershed  skimage's watershed of a height x width image from the markers, and the adapted
#              Rand error of the given labels against it
# Exit status 77 when a module is missing.
import json
import sys

try:
    import numpy as np
    from skimage.metrics import adapted_rand_error
    from skimage.segmentation import watershed
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)


def main():
    spec = json.load(sys.stdin)
    shape = (spec["height"], spec["width"])
    image = np.array(spec["image"], dtype=float).reshape(shape)
    markers = np.array(spec["markers"], dtype=np.int64).reshape(shape)
    labels = np.array(spec["labels"], dtype=np.int64).reshape(shape)
    truth = watershed(image, markers)
    error = adapted_rand_error(truth, labels)[0]
    print(json.dumps({"error": float(error), "regions": int(len(np.unique(truth)))}))


if __name__ == "__main__":
    if sys.argv[1:] != ["watershed"]:
        sys.exit("usage: segmentation_oracle.py watershed < in.json")
    main()
