"""Reading and plotting the results of kalotra runs.

read_csv(path)     the table of bias points (STEM.csv)
read_result(path)  the binary result file (STEM.res), one dict per bias point
"""

from kalotra.tables import read_csv
from kalotra.result_file import read_result

__all__ = ["read_csv", "read_result"]
